// A task folder owned by a test, fuzz target or benchmark: its data directory,
// the handle, the date it was opened on, and helpers that reach it the way the
// program's callers do. read_task makes the record it read the folder's current
// one, so that the link helpers after it work on that record.
#pragma once
#include <cstdio>
#include <string>

#include "config/config_files.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/task_folder.h"
#include "tasks/task_state.h"

struct FolderFixture {
  std::string directory = ".";  // the data directory the folder is in
  ConfigRecord config{};  // TSK.CFG as the test loads it
  TaskFolder folder = {nullptr, {0}, {0}, {0, 0, {0}}, 0, OPEN_FAILED_NONE, nullptr};
  char today[7] = "";
  char systems_prompt[40] = "";

  // As start-up does: notes today and the task form's systems prompt, then
  // opens or creates `name` in the data directory. 0 or -1.
  int open_default_folder(const char *name) {
    snprintf(systems_prompt, sizeof systems_prompt, "%-16s: [_______________]", DEFAULT_SYSTEMS_LABEL);
    stored_today(today);
    FolderCodeSource codes{directory.c_str(), &config};
    return task_folder_open_or_create(&folder, directory.c_str(), name, take_folder_code_from, &codes);
  }
  // Opens the folder named in the handle again. 0 or -1.
  int open_task_folder() {
    char name[sizeof folder.name];
    snprintf(name, sizeof name, "%s", folder.name);
    return task_folder_open(&folder, directory.c_str(), name);
  }
  int close_task_folder() { return task_folder_close(&folder); }
  int flush_task_folder() { return task_folder_flush(&folder); }
  int read_task(int record, TaskRecord *task) {
    int flag = ::read_task(&folder, record, task);
    if (flag != -1) folder.current_record = record;
    return flag;
  }
  int write_task(int record, const TaskRecord *task) { return ::write_task(&folder, record, task); }
  int task_link(TaskRecord *task, int order) { return ::task_link(&folder, folder.current_record, task, order); }
  int task_link_all(TaskRecord *task) { return ::task_link_all(&folder, folder.current_record, task); }
  int task_unlink(TaskRecord *task, int order) { return ::task_unlink(&folder, folder.current_record, task, order); }
  int task_unlink_all(TaskRecord *task) { return ::task_unlink_all(&folder, folder.current_record, task); }
  const char *task_memo_name(const TaskRecord *task) { return ::task_memo_name(&folder, task); }
  const char *task_status(const TaskRecord *task, int = 0) { return task_status_text(task_state(task, today)); }
  const char *status_marker(const TaskRecord *task, int = 0) { return task_status_marker(task_state(task, today)); }
};

// Makes a closed folder file `name` with `folder_code` in `directory`.
inline int create_task_folder_file(const char *directory, const char *name, const char *folder_code) {
  return task_folder_create(directory, name, folder_code);
}
