// The one shared folder, for callers that do not pass a handle yet. Each
// name is an alias of a field of `shared_folder` or a wrapper that calls the
// handle's function with it; read_task here sets current_record as it always did.
#pragma once

extern TaskFolder shared_folder;
extern RecordFile *&open_folder_file;
extern char (&folder_name)[9];
extern FolderHeader &folder_header;
extern int &current_record;
extern int &folder_open_failure;
extern TaskRecord current_task;
extern TaskRecord edit_task;
// The date at the last open_default_folder, and the task form's systems prompt.
extern char today[7];
extern char systems_prompt[40];

// Loads the configuration, sets today and systems_prompt, and opens or
// creates `name` in the data directory as the shared folder. 0 or -1.
int open_default_folder(const char *name);
int open_task_folder();
int create_task_folder_file(const char *name, const char *folder_code);
int close_task_folder();
int flush_task_folder();
int read_task(int record, TaskRecord *task);
int write_task(int record, const TaskRecord *task);
int task_link(TaskRecord *task, int order);
int task_link_all(TaskRecord *task);
int task_unlink(TaskRecord *task, int order);
int task_unlink_all(TaskRecord *task);
const char *task_status(const TaskRecord *task, int highlighted);
const char *status_marker(const TaskRecord *task, int highlighted);
const char *task_memo_name(const TaskRecord *task);
