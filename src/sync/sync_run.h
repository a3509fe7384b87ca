// One two-way sync of an open task folder with a CalDAV task collection.
// Data tier: it shows nothing; what happened comes back in the report for
// the program to print.
//
// Order of a run, so that a run stopped at any point leaves both sides for
// the next run to complete without duplicates or losses:
//  1. read: what changed on the server (sync token, or the ETags of every
//     VTODO), then the data of every resource changed on either side;
//  2. server writes, each conditional (If-Match / If-None-Match: *), so an
//     upload is idempotent by UID and never overwrites another client;
//  3. the state file with the downloads about to be added marked pending
//     (the tasks about to change here recorded as the run found them);
//  4. the folder's changes and the new tasks, written together;
//  5. the state file with the new sync token.
#pragma once
#include <string>
#include <vector>

#include "sync/caldav.h"
#include "sync/sync_state.h"
#include "tasks/task_folder.h"

struct SyncReport {
  std::vector<std::string> notes;  // conflicts, deletions, resources left alone: one line each
  int uploaded = 0;                // tasks new on the server
  int sent = 0;                    // tasks changed on the server
  int downloaded = 0;              // new tasks in the folder
  int received = 0;                // tasks changed in the folder
  int deleted = 0;                 // deleted on the server
  int conflicts = 0;
  std::string failure;             // why the run stopped ("" when it completed)
};

enum SyncOutcome {
  SYNC_COMPLETE = 0,
  SYNC_REFUSED = 1,     // nothing changed: the server, the collection or the state refused
  SYNC_INCOMPLETE = 2,  // stopped part-way; what was done is recorded, the next run completes it
};

// Syncs `folder` (open and held; `name` its base name in `directory`) with
// the collection of `session`. `now` is the time written as DTSTAMP.
SyncOutcome run_sync(TaskFolder *folder, const char *directory, const char *name, DavSession *session,
                     long long now, SyncReport *report);
