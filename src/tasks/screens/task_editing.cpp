// Task editing. A new task is allocated before the form opens (so F10 has a
// number to name its memo), and freed again with its number when the form is
// cancelled, so serial numbers stay dense. A changed task is written once,
// after its re-linking; only the orders whose keys changed are re-linked.
#include "tasks/screens/task_editing.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "tasks/screens/task_form.h"
#include "tasks/sort_index.h"
#include "tasks/task_fields.h"
#include "ui/memo_editor.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

constexpr int MEMO_BLOCK = 132;
constexpr int MEMO_NAME_SIZE = 16;

void show_write_error() { show_alert(0, 10, "Disk Write Error - Changes Not Saved"); }

static void memo_name(const TaskFolder *folder, uint32_t number, char out[MEMO_NAME_SIZE]) {
  snprintf(out, MEMO_NAME_SIZE, "%s", memo_file_name(folder->header.folder_code, number));
}

static bool memo_exists(const TaskFolder *folder, uint32_t number) {
  char name[MEMO_NAME_SIZE];
  memo_name(folder, number, name);
  int fd = open_data_file(data_directory, name, MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_HELD;
  file_close(fd);
  return true;
}

// Copies the memo of one number to another, 132 bytes at a time. 0, or -1
// when the source cannot be opened or the copy not written whole (a half
// copy is removed again).
static int copy_memo(const TaskFolder *folder, uint32_t from, uint32_t to) {
  char source_name[MEMO_NAME_SIZE], target_name[MEMO_NAME_SIZE];
  memo_name(folder, from, source_name);
  memo_name(folder, to, target_name);
  int source = open_data_file(data_directory, source_name, MEMO_EXTENSION, OPEN_UPDATE);
  if (source < 0) return -1;
  int target = open_data_file(data_directory, target_name, MEMO_EXTENSION, OPEN_REWRITE);
  if (target < 0) {
    file_close(source);
    return -1;
  }
  char block[MEMO_BLOCK];
  long got;
  bool ok = true;
  while (ok && (got = file_read(source, block, MEMO_BLOCK)) > 0) ok = file_write(target, block, got) == got;
  if (got < 0) ok = false;
  file_close(source);
  if (file_close(target) != 0) ok = false;
  if (!ok) delete_data_file(data_directory, target_name, MEMO_EXTENSION);
  return ok ? 0 : -1;
}

int copy_task_from(TaskFolder *folder, int source, uint32_t number, TaskRecord *task) {
  if (read_task(folder, source, task) == -1) return -1;
  int copied = 0;
  if (task->memo_mark == '+' && copy_memo(folder, task->task_number, number) == 0) copied = 1;
  task->task_number = number;
  return copied;
}

void delete_task_memo(const TaskFolder *folder, const TaskRecord *task) {
  char name[MEMO_NAME_SIZE];
  memo_name(folder, task->task_number, name);
  delete_data_file(data_directory, name, MEMO_EXTENSION);
}

void edit_task_memo(TaskFolder *folder, TaskRecord *task) {
  int saved_key_help = key_help_mode;
  uint32_t number = task->task_number;
  if (number != 0 && !memo_exists(folder, number) && memo_exists(folder, 0)) copy_memo(folder, 0, number);
  char name[MEMO_NAME_SIZE];
  memo_name(folder, number, name);
  set_explode(1);
  int has_text = edit_memo("Memo", data_directory, name, MEMO_EXTENSION, 55, 45);
  task->memo_mark = has_text == 1 ? '+' : ' ';
  set_key_help(saved_key_help);
}

// Frees a record allocated for an add that did not happen, with its number
// and any memo made for it, and gives `current` back its own number and mark.
static void undo_add(TaskFolder *folder, TaskRecord *current, int record, uint32_t saved_number, char saved_mark) {
  if (record > 0) record_file_delete(folder->file, static_cast<uint16_t>(record));
  delete_task_memo(folder, current);
  current->task_number = saved_number;
  current->memo_mark = saved_mark;
  next_task_number(-1);
}

// Counts the accepted task in, links it into the seven lists and writes the
// header. 0 when done. A failed write makes the file refuse changes until a
// write-back gets through: when one does, the add is taken back whole (the
// task unlinked, its record freed, the count as before) and the result is -1,
// so that no task is counted that the user was told is not added. When none
// gets through, nothing can be taken back: the task stays linked and counted
// in the cache, which later write-backs try again, and the result is -2.
static int store_new_task(TaskFolder *folder, TaskRecord *task, int record) {
  // The copied links are those of the source; marked as in no list, a link
  // that fails half way leaves nothing for the take-back to follow wrongly.
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) task->next_link[k] = task->prev_link[k] = -1;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count + 1);
  folder->current_record = record;
  if (task_link_all(folder, record, task) == 0 && task_folder_write_header(folder) == 0) return 0;
  if (record_file_write_back(folder->file) != 0) return -2;
  TaskRecord linked = *task;
  task_unlink_all(folder, record, &linked);
  record_file_delete(folder->file, static_cast<uint16_t>(record));
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - 1);
  task_folder_write_header(folder);
  return -1;
}

int add_task(TaskFolder *folder, const char *today, TaskRecord *current, int clone) {
  int saved_record = folder->current_record;
  uint32_t saved_number = current->task_number;
  char saved_mark = current->memo_mark;
  uint32_t number = next_task_number(1);
  if (number == COUNTER_FAILED) {
    show_alert(0, 10, "Task Number Not Available - Task Not Added");
    return 0;
  }
  TaskRecord task;
  int copied = copy_task_from(folder, clone ? saved_record : 0, number, &task);
  folder->current_record = saved_record;
  current->task_number = number;
  if (copied < 0) {
    undo_add(folder, current, 0, saved_number, saved_mark);
    show_alert(0, 10, "Disk Read Error - Task Not Added");
    return 0;
  }
  memcpy(task.hours_worked, "   0.00", HOURS_WIDTH);
  memcpy(task.date_reported, today, sizeof task.date_reported);
  int record = record_file_allocate(folder->file);
  if (record < 0 || record > MAX_LINKED_RECORD) {
    undo_add(folder, current, record, saved_number, saved_mark);
    show_alert(0, 10, record < 0 ? "Disk Write Error - Task Not Added" : "Task Folder Full");
    return 0;
  }
  // A clone's copied memo is marked, so it shows and travels with the task.
  current->memo_mark = copied ? '+' : ' ';
  TaskFormState state;
  state.folder = folder;
  state.today = today;
  state.memo_task = current;
  set_key_help(KEY_HELP_FORM);
  int key = run_task_form(&task, &state);
  set_key_help(KEY_HELP_BROWSER);
  if (key == KEY_ESC) {
    show_alert(0, 10, "Data Not Added");
    undo_add(folder, current, record, saved_number, saved_mark);
    folder->current_record = saved_record;
    return 0;
  }
  task.memo_mark = current->memo_mark;
  task.flags = 0;
  int stored = store_new_task(folder, &task, record);
  if (stored == -1) {
    show_alert(0, 10, "Disk Write Error - Task Not Added");
    undo_add(folder, current, 0, saved_number, saved_mark);
    folder->current_record = saved_record;
    return 0;
  }
  *current = task;
  folder->current_record = record;
  if (stored == -2) show_write_error();
  return 1;
}

int modify_task(TaskFolder *folder, const char *today, TaskRecord *current, int shown_order, int *resort_needed) {
  int record = folder->current_record;
  TaskFormState state;
  state.folder = folder;
  state.today = today;
  state.memo_task = current;
  state.modify_mode = 1;
  state.shown_order = shown_order;
  TaskRecord task = *current;
  set_key_help(KEY_HELP_FORM);
  int key = run_task_form(&task, &state);
  set_key_help(KEY_HELP_BROWSER);
  *resort_needed = 0;
  folder->current_record = record;
  if (key == KEY_ESC) {
    show_alert(0, 10, "No Changes in Detail Window");
    if (current->memo_mark != task.memo_mark && write_task(folder, record, current) == -1) show_write_error();
    return 0;
  }
  bool ok = true;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    if (!state.changed_orders[k]) continue;
    if (task_unlink(folder, record, &task, k) != 0) ok = false;
    if (task_link(folder, record, &task, k) != 0) ok = false;
  }
  task.memo_mark = current->memo_mark;
  *current = task;
  folder->current_record = record;
  if (write_task(folder, record, current) == -1) ok = false;
  if (!ok) show_write_error();
  *resort_needed = state.resort_needed;
  return 1;
}
