// Task editing. A new task is allocated before the form opens (so F10 has a
// number to name its memo), and freed again with its number when the form is
// cancelled, so serial numbers stay dense. Adding and storing a changed task
// are the data tier's (tasks/task_edits.h); only the orders whose keys the
// form changed are re-linked.
#include "tasks/screens/task_editing.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "tasks/screens/task_form.h"
#include "tasks/task_edits.h"
#include "tasks/task_fields.h"
#include "ui/memo_editor.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

// The alert of an add whose record could not be allocated or written.
static const char TASK_NOT_ADDED[] = "Disk Write Error - Task Not Added";

void show_write_error() { show_alert(0, 10, DISK_WRITE_ERROR); }

void show_memo_not_deleted(int count) {
  char text[80];
  snprintf(text, sizeof text, count == 1 ? "Memo File Could Not Be Deleted" : "%d Memo Files Could Not Be Deleted",
           count);
  show_alert(0, 10, text);
}

void edit_task_memo(TaskFolder *folder, const char *directory, TaskRecord *task) {
  int saved_key_help = key_help_mode;
  uint32_t number = task->task_number;
  // A new memo starts from the defaults memo; one that cannot be copied
  // starts empty, and the user is told.
  if (number != 0 && !task_memo_exists(folder, directory, number) && task_memo_exists(folder, directory, 0) &&
      task_copy_memo(folder, directory, 0, number) != 0)
    show_alert(0, 10, "Default Memo Could Not Be Copied");
  char name[16];
  snprintf(name, sizeof name, "%s", memo_file_name(folder->header.folder_code, number));
  set_explode(1);
  int has_text = edit_memo("Memo", directory, name, MEMO_EXTENSION, 55, 45);
  task->memo_mark = has_text == 1 ? '+' : ' ';
  set_key_help(saved_key_help);
}

// Gives back what an add that did not happen holds (its record, any memo
// made for it, its number) and gives `current` back its own number and
// mark. What cannot be taken back is said.
static void undo_add(TaskFolder *folder, const char *directory, TaskRecord *current, int record, uint32_t saved_number,
                     char saved_mark) {
  int given = task_abandon_add(folder, directory, record, current->task_number);
  if (given == TASK_EDIT_FAILED) show_write_error();
  if (given == TASK_EDIT_MEMO_LEFT) show_memo_not_deleted(1);
  current->task_number = saved_number;
  current->memo_mark = saved_mark;
  next_task_number(directory, -1);
}

int add_task(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
             const TaskFormPeople *people, TaskRecord *current, int clone) {
  int saved_record = folder->current_record;
  uint32_t saved_number = current->task_number;
  char saved_mark = current->memo_mark;
  uint32_t number = next_task_number(directory, 1);
  if (number == COUNTER_FAILED) {
    show_alert(0, 10, "Task Number Not Available - Task Not Added");
    return 0;
  }
  // The record comes first: from here on the add's change record also
  // covers the memo that a clone copies.
  int record = task_allocate(folder, directory, number);
  if (record < 0) {
    next_task_number(directory, -1);
    show_alert(0, 10, record == TASK_EDIT_FOLDER_FULL ? "Task Folder Full" : TASK_NOT_ADDED);
    return 0;
  }
  TaskRecord task;
  int copied = task_clone_from(folder, directory, clone ? saved_record : 0, number, &task);
  folder->current_record = saved_record;
  current->task_number = number;
  if (copied < 0) {
    undo_add(folder, directory, current, record, saved_number, saved_mark);
    show_alert(0, 10, "Disk Read Error - Task Not Added");
    return 0;
  }
  memcpy(task.hours_worked, "   0.00", HOURS_WIDTH);
  memcpy(task.date_reported, today, sizeof task.date_reported);
  // A clone's copied memo is marked, so it shows and travels with the task.
  current->memo_mark = copied ? '+' : ' ';
  TaskFormState state;
  state.folder = folder;
  state.directory = directory;
  state.today = today;
  state.systems_label = systems_label;
  state.memo_task = current;
  state.people = people;
  set_key_help(KEY_HELP_FORM);
  int key = run_task_form(&task, &state);
  set_key_help(KEY_HELP_BROWSER);
  if (key == KEY_ESC) {
    show_alert(0, 10, "Data Not Added");
    undo_add(folder, directory, current, record, saved_number, saved_mark);
    folder->current_record = saved_record;
    return 0;
  }
  task.memo_mark = current->memo_mark;
  task.flags = 0;
  folder->current_record = record;
  int stored = task_store_new(folder, directory, record, &task);
  if (stored == TASK_EDIT_FAILED) {
    show_alert(0, 10, TASK_NOT_ADDED);
    undo_add(folder, directory, current, 0, saved_number, saved_mark);
    folder->current_record = saved_record;
    return 0;
  }
  *current = task;
  folder->current_record = record;
  if (stored == TASK_EDIT_NOT_UNDONE) show_write_error();
  return 1;
}

int modify_task(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                const TaskFormPeople *people, TaskRecord *current, int shown_order, int *resort_needed) {
  int record = folder->current_record;
  TaskFormState state;
  state.folder = folder;
  state.directory = directory;
  state.today = today;
  state.systems_label = systems_label;
  state.memo_task = current;
  state.people = people;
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
  task.memo_mark = current->memo_mark;
  int stored = task_store_changed(folder, directory, record, &task, state.changed_orders);
  if (stored == TASK_EDIT_FAILED) {
    // Refused before anything changed: the task stays as it is shown.
    show_write_error();
    return 0;
  }
  *current = task;
  if (stored != TASK_EDIT_OK) show_write_error();
  *resort_needed = state.resort_needed;
  return 1;
}
