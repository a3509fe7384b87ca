// The commands that move tasks between folders: Export and Import of the
// Tasks menu (and of the task browser), and the browser's Copy and Move of
// tagged tasks. Each works on `folder`, the program's open folder, tells the
// user how it went, and leaves the folder open (or ends the program when it
// could not be reopened).
#pragma once
#include "tasks/task_folder.h"
#include "ui/form.h"

// Each command works on `folder` of the data directory `directory`.
// The one-field form that asks for the export file's name, and its value.
extern FormScreen export_form;
extern char export_name_value[9];

// Tasks / Export, browser Ctrl-X: asks for a name and writes the tagged
// tasks to NAME.EXP (replacing it). 1 when the file was written.
int export_tagged(TaskFolder *folder, const char *directory);
// Tasks / Import, browser Ctrl-I: picks a NAME.EXP and adds its tasks to the
// folder; task_count is on disk afterwards. The number of tasks that arrived
// (0 when none did or the user cancelled).
int import_tasks(TaskFolder *folder, const char *directory);
// Browser Ctrl-O: picks a folder and copies the tagged tasks to it. 1 when
// the copy completed.
int copy_tagged(TaskFolder *folder, const char *directory);
// Browser Ctrl-V: picks a folder and moves the tagged tasks to it; the moved
// tasks are already gone from `folder` when it returns 1 (the browser only
// repaints). 1 when the move completed.
int move_tagged(TaskFolder *folder, const char *directory);
// Select (and whatever opens a folder for the user): takes the just opened
// folder's NAME.CPY in, saying so only when something went wrong. The
// number of tasks that arrived.
int take_in_copy_file(TaskFolder *folder, const char *directory);
