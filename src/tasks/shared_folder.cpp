// The shared folder of callers that do not pass a handle yet: aliases of its
// fields and wrappers that pass it to the handle's functions.
#include "tasks/task_folder.h"

#include <cstdio>

#include "config/config_files.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/reindex.h"
#include "tasks/task_state.h"

// Keeps one open folder for the whole program and lets callers work on it without naming it. The
// references bind to its fields, so a change through either name shows in both. Link and unlink
// calls take no record number: they act on current_record, which a successful read_task sets. The
// status calls judge tasks against today, which open_default_folder fills.
TaskFolder shared_folder = {nullptr, {0}, {0}, {0, 0, {0}}, 0, OPEN_FAILED_NONE, nullptr};
RecordFile *&open_folder_file = shared_folder.file;
char (&folder_name)[9] = shared_folder.name;
FolderHeader &folder_header = shared_folder.header;
int &current_record = shared_folder.current_record;
int &folder_open_failure = shared_folder.open_failure;
TaskRecord current_task;
TaskRecord edit_task;
char today[7];
char systems_prompt[40];

int open_default_folder(const char *name) {
  // A label of up to 16 characters gives 35 in all (16 + 3 + 15 + 1); one over 20 would lose the
  // closing bracket.
  snprintf(systems_prompt, sizeof systems_prompt, "%-16s: [_______________]", systems_label);
  stored_today(today);
  if (task_folder_open_or_create(&shared_folder, data_directory, name, take_folder_code) != 0) return -1;
  return 0;
}

int open_task_folder() {
  // Copied out so that the name passed does not point into the folder being opened.
  char name[sizeof shared_folder.name];
  snprintf(name, sizeof name, "%s", shared_folder.name);
  return task_folder_open(&shared_folder, data_directory, name);
}

int create_task_folder_file(const char *name, const char *folder_code) {
  // Leaves shared_folder untouched; the new folder still has to be opened.
  return task_folder_create(data_directory, name, folder_code);
}

int close_task_folder() { return task_folder_close(&shared_folder); }

int flush_task_folder() { return task_folder_flush(&shared_folder); }

int read_task(int record, TaskRecord *task) {
  int flag = read_task(&shared_folder, record, task);
  // A failed read keeps the old position; write_task never moves it.
  if (flag != -1) shared_folder.current_record = record;
  return flag;
}

int write_task(int record, const TaskRecord *task) { return write_task(&shared_folder, record, task); }

int task_link(TaskRecord *task, int order) {
  // After read_task(7, ...) this links record 7, whatever task holds.
  return task_link(&shared_folder, shared_folder.current_record, task, order);
}

int task_link_all(TaskRecord *task) { return task_link_all(&shared_folder, shared_folder.current_record, task); }

int task_unlink(TaskRecord *task, int order) {
  return task_unlink(&shared_folder, shared_folder.current_record, task, order);
}

int task_unlink_all(TaskRecord *task) {
  return task_unlink_all(&shared_folder, shared_folder.current_record, task);
}

// The second argument is ignored.
const char *task_status(const TaskRecord *task, int) { return task_status_text(task_state(task, today)); }

const char *status_marker(const TaskRecord *task, int) { return task_status_marker(task_state(task, today)); }

const char *task_memo_name(const TaskRecord *task) { return task_memo_name(&shared_folder, task); }

int rebuild_folder_lists() { return rebuild_folder_lists(&shared_folder); }

int rebuild_folder_lists_walking() { return rebuild_folder_lists_walking(&shared_folder); }
