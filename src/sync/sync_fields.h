// The fields a sync carries between a task and its VTODO, as text, and the
// per-field three-way merge against the state of the last sync. The fields
// are those the VTODO mapping holds, our own X- properties (people,
// systems, hours) included.
#pragma once
#include <string>
#include <vector>

#include "openformats/folder_tasks.h"

enum SyncField {
  FIELD_DESCRIPTION,
  FIELD_PROJECT,
  FIELD_PRIORITY,
  FIELD_REPORTED,
  FIELD_START,
  FIELD_DEADLINE,
  FIELD_COMPLETED,
  FIELD_ASSIGNED,
  FIELD_RECORDED,
  FIELD_SYSTEMS,
  FIELD_BUDGET,
  FIELD_WORKED,
  FIELD_MEMO,  // last: the others live in the record
  SYNC_FIELD_COUNT
};

// The field's name as the conflict list and the state file show it.
const char *sync_field_name(int field);

// Field values: UTF-8 text, dates as YYYY-MM-DD, hours as the export
// writes them, "" for none.
struct SyncFields {
  std::string value[SYNC_FIELD_COUNT];
  bool operator==(const SyncFields &other) const;
};

SyncFields fields_of_task(const OutsideTask &task);
// Stores the values into the task (its other fields untouched).
void apply_fields(const SyncFields &fields, OutsideTask *task);

// A field both sides changed to different values.
struct FieldConflict {
  int field;
  std::string folder_value, server_value;
};

// The three-way merge. `local` and `base` are the folder's values now and
// at the last sync; `server` is the server's now, and `base_on_server` the
// base as the server would have read it back (the mapping is not exact for
// every value, so a server change is judged against that). A field changed
// on one side takes that side's value; changed on both to different values,
// the folder's value stays and a conflict is listed. The merged values;
// `folder_changes`/`server_changes` say whether the folder and the server
// need writing.
SyncFields merge_fields(const SyncFields &local, const SyncFields &base, const SyncFields &server,
                        const SyncFields &base_on_server, std::vector<FieldConflict> *conflicts, bool *folder_changes,
                        bool *server_changes);
