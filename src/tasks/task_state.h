// The derived state of a task (closed, late, pending, open) and its texts.
// Pure: the colour a screen gives a state is the screen's business.
#pragma once
#include "tasks/task_folder.h"

enum TaskState { STATE_CLOSED = 0, STATE_LATE = 1, STATE_PENDING = 2, STATE_OPEN = 3 };

// The state of `task` on the day `today` (a stored date, MMDDYY). A task is
// late from the day after its deadline; an invalid start never makes it pending.
TaskState task_state(const TaskRecord *task, const char *today);
// "CLOSED ", "LATE !!", "PENDING", "OPEN   " (seven characters each).
const char *task_status_text(TaskState state);
// " C ", " ! ", " P ", " O ".
const char *task_status_marker(TaskState state);
// The clock's date as a stored date (7 bytes with the NUL).
void stored_today(char today[7]);
