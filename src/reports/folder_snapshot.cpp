// The folder file is read whole in one read, so each page is read once
// whatever the sort order the report then follows.
#include "reports/folder_snapshot.h"

static_assert(sizeof(TaskRecord) == TASK_BODY_SIZE, "a snapshot holds the records as the file's bodies");

void take_folder_snapshot(TaskFolder *folder, FolderSnapshot *snapshot) {
  snapshot->records.clear();
  snapshot->flags.clear();
  if (!folder->file) return;
  uint32_t slots = record_file_slot_count(folder->file);
  snapshot->records.resize(slots);
  snapshot->flags.resize(slots);
  record_file_read_all(folder->file, snapshot->records.data(), snapshot->flags.data());
}

const TaskRecord *snapshot_task(const FolderSnapshot *snapshot, int record) {
  if (record <= 0 || static_cast<size_t>(record) >= snapshot->records.size() || snapshot->flags[record] < 0)
    return nullptr;
  return &snapshot->records[record];
}
