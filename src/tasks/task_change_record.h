// The record of a change to a folder made in place, NAME.EDT beside the
// folder: adding a task, changing one whose keys move it in the lists, or
// rebuilding the lists. Such a change writes several pages of the file (the
// task, its neighbours in seven lists, the header), and a full cache writes
// pages back in the middle of it, so a program stopped part way leaves lists
// that end early or a count that is off. Before its first change the change
// records itself; once the folder is synced whole the record goes. The next
// open that finds it settles the folder (see settle_task_change): the lists
// are rebuilt from the records, and a record allocated for an add whose task
// never reached it is freed with its memo. Every task on disk then stands as
// it was before the change or after it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"
#include "tasks/task_folder.h"

constexpr const char *CHANGE_EXTENSION = "EDT";

#pragma pack(push, 1)
struct TaskChangeRecord {
  char mark[4];           // "EDT1"
  FileIdentity folder;    // the folder file the change is made in
  int32_t added_record;   // the record allocated for a new task, 0 for none
  uint32_t added_number;  // that task's number: its body has it once the add reached it
};
#pragma pack(pop)
static_assert(sizeof(TaskChangeRecord) == 44);
static_assert(offsetof(TaskChangeRecord, added_record) == 36);

// Records, durably, that a change of the open folder begins; with
// `added_record` above 0, that the change adds task number `added_number`
// in that record. Refused (-1, nothing written) while the folder's file
// holds a failed write: no change can be made then. 0 or -1.
int task_change_begin(TaskFolder *folder, const char *directory, int added_record, uint32_t added_number);
// Flushes the folder (written back and synced); once that succeeds the
// change is whole on disk and its record goes. 0, or -1 when the flush
// failed (the record stays for the next open to settle).
int task_change_end(TaskFolder *folder, const char *directory);
// True when the folder `name` has a change record beside it.
bool task_change_recorded(const char *directory, const char *name);
// Settles a change that a stopped program left recorded for the folder the
// caller has open and holds: an added record that does not hold its task is
// freed and its memo deleted, the lists and count are rebuilt and flushed,
// and the record goes. A record made for another file (the folder was
// replaced since) only goes. 0 when there was nothing to settle or it is
// settled, -1 when it could not be (the record stays).
int settle_task_change(TaskFolder *folder, const char *directory);
