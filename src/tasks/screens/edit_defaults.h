// Tasks / Defaults: the task form over the header record, whose fields are
// the starting values of every task added afterwards; F10 edits the
// defaults memo that seeds each task's first memo.
#pragma once
#include "tasks/task_folder.h"

struct TaskFormPeople;

// The defaults of `folder` (its memos in `directory`), the status shown as of
// `today`, the systems field named `systems_label`, the person fields knowing
// `people` (null: nobody).
void edit_defaults(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                   const TaskFormPeople *people);
