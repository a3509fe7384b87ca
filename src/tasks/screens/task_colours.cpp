#include "tasks/screens/task_colours.h"

// Monochrome late tasks are reverse video when highlighted, bright blinking
// otherwise, in text and marker alike.
static int monochrome_late(int highlighted) { return highlighted ? 0xF0 : 0x8F; }

int task_status_attribute(TaskState state, int colour, int highlighted) {
  if (state != STATE_LATE) return -1;
  return colour ? 0xDC : monochrome_late(highlighted);
}

int task_marker_attribute(TaskState state, int colour, int highlighted) {
  if (state != STATE_LATE) return -1;
  if (colour) return highlighted ? 0xDC : 0x9C;
  return monochrome_late(highlighted);
}
