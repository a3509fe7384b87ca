// The Tasks menu commands that manage folders: Create, Select and Delete.
// Each leaves exactly one folder open: the new one when it could be opened,
// else the one that was open before.
#pragma once
#include "config/config_files.h"
#include "tasks/task_folder.h"
#include "ui/form.h"

// The one-field form that asks for the name of a new folder, and its value
// (8 upper-case characters and a NUL).
extern FormScreen folder_create_form;
extern char folder_create_value[9];

// Each command works on `folder`, the program's open folder, among the
// folders of `directory`, the data directory, and returns 1 when another file
// is open in it afterwards (the caller shows the folder's name on the title
// line), else 0.
//
// Tasks / Create: asks for a name and makes a new, empty folder the open one;
// its folder code is taken from `settings` (and TSK.CFG saved).
int create_folder(TaskFolder *folder, const char *directory, ConfigRecord *settings, int column, int row);
// Tasks / Select: picks an existing folder and makes it the open one.
int select_folder(TaskFolder *folder, const char *directory, int column, int row);
// Tasks / Delete: picks a folder that is neither open nor INBASKET and, when
// it holds no tasks, deletes it and its memo files. A folder whose header
// cannot be read (a half-made or damaged file) is deleted only when the user
// confirms it.
int delete_folder(TaskFolder *folder, const char *directory, int column, int row);

// Opens `name` of `directory` again into `folder` after it was closed (a failed switch, a
// report that walked every folder). Should that fail (the file vanished or
// was taken meanwhile), the program cannot go on without an open folder: it
// says so and ends through the menu bar.
void reopen_folder_or_end(TaskFolder *folder, const char *directory, const char *name);
