// The colours the task screens give a task's state: late tasks stand out in
// their status text and marker; other states keep the line's colour.
#pragma once
#include "tasks/task_state.h"

// Attribute for the status text of a task in `state`, or -1 to keep the
// line's attribute. `colour` is the screen's colour mode (0 monochrome).
int task_status_attribute(TaskState state, int colour, int highlighted);
// The same for the status marker.
int task_marker_attribute(TaskState state, int colour, int highlighted);
