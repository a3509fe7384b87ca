// Adding, cloning and changing the tasks of the open folder through the task
// form, and a task's memo. The highlighted task is current_task (record
// current_record); the index keeps the seven lists' order in memory.
#pragma once
#include <cstdint>

#include "tasks/sort_index.h"

// Loads record `source` into edit_task with the number `number` and, when
// the source has a memo, gives it its own copy. 1 memo copied, 0 no memo,
// -1 the source could not be read.
int copy_task_from(int source, uint32_t number);
// Ins / "+" (clone 0: from the folder's defaults) and Ctrl-L (clone 1: from
// the highlighted task). 1 when a task was added (it is current_task, linked
// in all lists and counted); 0 when cancelled or refused (an alert said why).
int add_task(SortIndex *index, int clone);
// Enter: the form over the highlighted task. 1 when accepted (the task is
// re-linked in the orders it changed and written), 0 when cancelled.
// *resort_needed says the order `shown_order` changed.
int modify_task(SortIndex *index, int shown_order, int *resort_needed);
// F10: the memo of current_task's number, seeded from the defaults memo when
// it has none yet; sets current_task's memo mark. Writes nothing else.
void edit_task_memo();
// Deletes the memo file of current_task's number.
void delete_task_memo();
// The alert for a folder that could not be written.
void show_write_error();
