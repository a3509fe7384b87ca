// Tasks / Re-Index: rebuilds the seven sorted lists and the task count of
// the open folder from its records.
#pragma once
#include "tasks/task_folder.h"

void reindex_folder(TaskFolder *folder, const char *directory);
