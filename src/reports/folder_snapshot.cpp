// Records are read in ascending order, so each page of the file is read
// once whatever the sort order the report then follows.
#include "reports/folder_snapshot.h"

void take_folder_snapshot(TaskFolder *folder, FolderSnapshot *snapshot) {
  uint32_t slots = record_file_slot_count(folder->file);
  snapshot->records.assign(slots, TaskRecord{});
  snapshot->readable.assign(slots, false);
  for (uint32_t r = 1; r < slots; ++r)
    snapshot->readable[r] = read_task(folder, static_cast<int>(r), &snapshot->records[r]) >= 0;
}

const TaskRecord *snapshot_task(const FolderSnapshot *snapshot, int record) {
  if (record <= 0 || static_cast<size_t>(record) >= snapshot->records.size() || !snapshot->readable[record])
    return nullptr;
  return &snapshot->records[record];
}
