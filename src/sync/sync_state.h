// What a folder and its collection looked like at the end of the last sync:
// the file NAME.SYN beside the folder NAME.TSK (JSON). It names the
// collection, holds the server's sync token (and its ctag while we have not
// written since), and for every task that is on both sides its UID, href,
// the ETag last seen and the field values both sides agreed on (the base of
// the three-way merge).
#pragma once
#include <string>
#include <vector>

#include "sync/sync_fields.h"

constexpr const char *SYNC_STATE_EXTENSION = "SYN";

struct SyncEntry {
  unsigned task_number = 0;  // 0: a download not yet known to be in the folder
  std::string uid, href, etag;
  bool gone = false;  // deleted on the server; the task was tagged and is kept here
  SyncFields base;
};

struct SyncState {
  std::string url;
  std::string folder_code;  // of the folder it was made for: a state copied beside another folder is refused
  std::string token;
  std::string ctag;  // the collection's ctag at a run that wrote nothing to it, else ""
  std::vector<SyncEntry> entries;
};

// Reads the state of folder `name` in `directory`; a missing file is an
// empty state (a first sync). False with `error` when it exists but cannot
// be read or is damaged.
bool load_sync_state(const char *directory, const char *name, SyncState *state, std::string *error);
// Writes it whole (a scratch file renamed into place). 0 or -1.
int save_sync_state(const char *directory, const char *name, const SyncState &state);
