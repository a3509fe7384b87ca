// A folder's records read once in file order, for the reports that walk a
// sort order: the order jumps about the file, and following it through the
// folder's few cached pages would cost a read of the file per task.
#pragma once
#include <vector>

#include "tasks/task_folder.h"

struct FolderSnapshot {
  std::vector<TaskRecord> records;  // by record number
  std::vector<int> flags;           // each record's flag byte, -1 where the read failed
};

// Reads every record of the folder into the snapshot.
void take_folder_snapshot(TaskFolder *folder, FolderSnapshot *snapshot);
// Record `record` of the snapshot, or null when it lies past the end of the
// file or could not be read.
const TaskRecord *snapshot_task(const FolderSnapshot *snapshot, int record);
