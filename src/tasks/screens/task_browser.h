// Tasks / View: the task browser, the program's main working screen. It
// lists the open folder's tasks fifteen lines at a time in the current sort
// order and format, and acts on the highlighted task or on the tagged ones.
#pragma once
#include "tasks/sort_index.h"

// The browser's state while it runs (the sort order and the format live in
// the configuration, the search string for the whole run).
struct TaskBrowser {
  SortIndex index;
  int row = 0;  // highlighted list row 1..15, 0 when the folder is empty
  int click_row = 0, click_column = 0;
};

// The search string, 40 characters, kept for the whole run.
extern char search_string[41];
// The highlighted task's description, published for the dialer (F8); empty
// when no task is highlighted.
extern char browser_dial_number[51];

void run_task_browser(int column, int row);
// Repaints the list around current_task; the row it stands on (at most 11).
int repaint_list(TaskBrowser *browser);
// The "Auxiliary Keystroke Functions" window; the code of the key chosen.
int show_aux_keys();
