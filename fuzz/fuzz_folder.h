// Building sound task folders for the fuzz targets and their seeds, with
// the program's own folder functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "folder_fixture.h"
#include "tasks/task_folder.h"

// Blank-pads `text` to the field's width and terminates it.
void set_text(char *field, size_t size, const char *text);

// Makes a fresh data directory with a new empty folder `name` (folder code
// `code`) and opens it in `fx`. Returns the directory.
std::string fuzz_begin_folder(FolderFixture *fx, const char *name, const char *code);
// Adds the task the way the task form does (allocate, link into all seven
// lists, count); when `keep` is false it is deleted again at once.
void fuzz_add_task(FolderFixture *fx, TaskRecord *task, bool keep);
// Closes the folder, checks that it is sound, and returns its bytes; the
// data directory is removed.
std::vector<uint8_t> fuzz_end_folder(FolderFixture *fx, const std::string &directory, const char *name);
