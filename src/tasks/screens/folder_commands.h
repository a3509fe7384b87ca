// The Tasks menu commands that manage folders: Create, Select and Delete.
// Each leaves exactly one folder open: the new one when it could be opened,
// else the one that was open before.
#pragma once
#include "ui/form.h"

// The one-field form that asks for the name of a new folder, and its value
// (8 upper-case characters and a NUL).
extern FormScreen folder_create_form;
extern char folder_create_value[9];

// Tasks / Create: asks for a name and makes a new, empty folder the open one.
void create_folder(int column, int row);
// Tasks / Select: picks an existing folder and makes it the open one.
void select_folder(int column, int row);
// Tasks / Delete: picks a folder that is neither open nor INBASKET and, when
// it holds no tasks, deletes it and its memo files.
void delete_folder(int column, int row);
