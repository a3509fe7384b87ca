// Adding, cloning and changing the tasks of a folder through the task form,
// and a task's memo. The caller's highlighted task (`current`) stands in
// record folder->current_record; the lists are linked through the folder's
// handle, which finds places through the attached index when there is one.
#pragma once
#include <cstdint>

#include "tasks/task_folder.h"

struct TaskFormPeople;

// Ins / "+" (clone 0: from the folder's defaults) and Ctrl-L (clone 1: from
// `current`). 1 when a task was added: it is `current`, linked in all lists,
// counted and written. 0 when cancelled or refused (an alert said why): the
// folder, its count and lists, the counter and `current` are as before. The
// form's person fields know `people` (null: nobody), in modify_task too.
int add_task(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
             const TaskFormPeople *people, TaskRecord *current, int clone);
// Enter: the form over `current`. 1 when accepted (the task is re-linked in
// the orders it changed and written), 0 when cancelled. *resort_needed says
// the order `shown_order` changed.
int modify_task(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                const TaskFormPeople *people, TaskRecord *current, int shown_order, int *resort_needed);
// F10: the memo of the task's number, seeded from the defaults memo when it
// has none yet; sets the task's memo mark. Writes nothing else.
void edit_task_memo(TaskFolder *folder, const char *directory, TaskRecord *task);
// The alert for a folder that could not be written.
void show_write_error();
// The alert for `count` memo files of deleted tasks that stay on disk.
void show_memo_not_deleted(int count);
