// Linking and unlinking many tasks of a folder at once. The lists come out
// exactly as the one-by-one walking insert (task_link_all) or removal
// (task_unlink_all) would leave them, at the cost of one pass over the folder
// instead of a walk per task and list.
#pragma once
#include <vector>

#include "tasks/task_folder.h"

// Links the live records `records` (written, in no list yet) into all seven
// lists as if task_link_all ran for each in the given order, and writes
// every record whose links changed. 0, or -1 on a read or write failure.
int task_link_many(TaskFolder *folder, const std::vector<int> &records);
// Removes `records` from all seven lists, as task_unlink_all for each would
// (their links become -1), keeping the order of every other task. 0 or -1.
int task_unlink_many(TaskFolder *folder, const std::vector<int> &records);
