// Rebuilding the seven sorted lists of a folder from its records.
#pragma once
#include "tasks/task_folder.h"

// Empties all lists, recounts task_count and links every live record as if
// inserted one by one in record-number order, computed by sorting in memory.
// Returns the task count, or -1 on a read or write failure.
int rebuild_folder_lists(TaskFolder *folder);
// The same result by walking inserts (task_link_all), for comparison.
int rebuild_folder_lists_walking(TaskFolder *folder);

