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

static void memo_name(uint32_t number, char out[MEMO_NAME_SIZE]) {
  snprintf(out, MEMO_NAME_SIZE, "%s", memo_file_name(folder_header.folder_code, number));
}

static bool memo_exists(uint32_t number) {
  char name[MEMO_NAME_SIZE];
  memo_name(number, name);
  int fd = open_data_file(data_directory, name, MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_HELD;
  file_close(fd);
  return true;
}

// Copies the memo of one number to another, 132 bytes at a time. 0, or -1
// when the source cannot be opened or the copy not written whole (a half
// copy is removed again).
static int copy_memo(uint32_t from, uint32_t to) {
  char source_name[MEMO_NAME_SIZE], target_name[MEMO_NAME_SIZE];
  memo_name(from, source_name);
  memo_name(to, target_name);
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

int copy_task_from(int source, uint32_t number) {
  if (read_task(source, &edit_task) == -1) return -1;
  int copied = 0;
  if (edit_task.memo_mark == '+' && copy_memo(edit_task.task_number, number) == 0) copied = 1;
  edit_task.task_number = number;
  return copied;
}

void delete_task_memo() {
  char name[MEMO_NAME_SIZE];
  memo_name(current_task.task_number, name);
  delete_data_file(data_directory, name, MEMO_EXTENSION);
}

void edit_task_memo() {
  int saved_key_help = key_help_mode;
  uint32_t number = current_task.task_number;
  if (number != 0 && !memo_exists(number) && memo_exists(0)) copy_memo(0, number);
  char name[MEMO_NAME_SIZE];
  memo_name(number, name);
  set_explode(1);
  int has_text = edit_memo("Memo", data_directory, name, MEMO_EXTENSION, 55, 45);
  current_task.memo_mark = has_text == 1 ? '+' : ' ';
  set_key_help(saved_key_help);
}

// Frees a record allocated for an add that did not happen, with its number
// and any memo made for it.
static void undo_add(int record, uint32_t saved_number, char saved_mark) {
  if (record > 0) record_file_delete(open_folder_file, static_cast<uint16_t>(record));
  delete_task_memo();
  current_task.task_number = saved_number;
  current_task.memo_mark = saved_mark;
  next_task_number(-1);
}

int add_task(SortIndex *index, int clone) {
  int saved_record = current_record;
  uint32_t saved_number = current_task.task_number;
  char saved_mark = current_task.memo_mark;
  uint32_t number = next_task_number(1);
  if (number == COUNTER_FAILED) {
    show_alert(0, 10, "Task Number Not Available - Task Not Added");
    return 0;
  }
  int copied = copy_task_from(clone ? saved_record : 0, number);
  current_record = saved_record;
  current_task.task_number = number;
  if (copied < 0) {
    undo_add(0, saved_number, saved_mark);
    show_alert(0, 10, "Disk Read Error - Task Not Added");
    return 0;
  }
  memcpy(edit_task.hours_worked, "   0.00", HOURS_WIDTH);
  memcpy(edit_task.date_reported, today, sizeof edit_task.date_reported);
  int record = record_file_allocate(open_folder_file);
  if (record < 0 || record > MAX_LINKED_RECORD) {
    undo_add(record, saved_number, saved_mark);
    show_alert(0, 10, record < 0 ? "Disk Write Error - Task Not Added" : "Task Folder Full");
    return 0;
  }
  // A clone's copied memo is marked, so it shows and travels with the task.
  current_task.memo_mark = copied ? '+' : ' ';
  set_key_help(KEY_HELP_FORM);
  TaskFormState state;
  int key = run_task_form(&state);
  set_key_help(KEY_HELP_BROWSER);
  if (key == KEY_ESC) {
    show_alert(0, 10, "Data Not Added");
    undo_add(record, saved_number, saved_mark);
    return 0;
  }
  folder_header.task_count = static_cast<int16_t>(folder_header.task_count + 1);
  bool ok = record_file_write_header(open_folder_file) == 0;
  edit_task.memo_mark = current_task.memo_mark;
  edit_task.flags = 0;
  current_task = edit_task;
  current_record = record;
  if (sort_index_link_all(index, &current_task, record) != 0) ok = false;
  if (!ok) show_write_error();
  return 1;
}

int modify_task(SortIndex *index, int shown_order, int *resort_needed) {
  int record = current_record;
  TaskFormState state;
  state.modify_mode = 1;
  state.shown_order = shown_order;
  edit_task = current_task;
  set_key_help(KEY_HELP_FORM);
  int key = run_task_form(&state);
  set_key_help(KEY_HELP_BROWSER);
  *resort_needed = 0;
  current_record = record;
  if (key == KEY_ESC) {
    show_alert(0, 10, "No Changes in Detail Window");
    if (current_task.memo_mark != edit_task.memo_mark && write_task(record, &current_task) == -1)
      show_write_error();
    return 0;
  }
  bool ok = true;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    if (!state.changed_orders[k]) continue;
    if (sort_index_unlink(index, &edit_task, k, record) != 0) ok = false;
    if (sort_index_link(index, &edit_task, k, record) != 0) ok = false;
  }
  edit_task.memo_mark = current_task.memo_mark;
  current_task = edit_task;
  current_record = record;
  if (write_task(record, &current_task) == -1) ok = false;
  if (!ok) show_write_error();
  *resort_needed = state.resort_needed;
  return 1;
}
