/*
 * Runs the task form on a copy of record 0 and, unless the form ends with Esc, writes that copy
 * back. The key help mode is saved first and restored once the form has run, whatever the outcome.
 */
#include "tasks/screens/edit_defaults.h"

#include "platform/keyboard.h"
#include "tasks/screens/task_editing.h"
#include "tasks/screens/task_form.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

void edit_defaults(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                   const TaskFormPeople *people) {
  if (!folder->file) return;
  int saved_key_help = key_help_mode;
  TaskRecord defaults;
  if (read_task(folder, 0, &defaults) == -1) {
    show_alert(0, 10, "Cannot Read Folder Defaults");
    return;
  }
  // Number 0 names the defaults memo, so F10 in the form edits that one.
  defaults.task_number = 0;
  // Copied after the number is zeroed, so the form's memo task also carries 0; blanking the mark
  // here leaves the one in defaults as read.
  TaskRecord memo_holder = defaults;
  memo_holder.memo_mark = ' ';
  folder->current_record = 0;
  TaskFormState state;
  state.folder = folder;
  state.directory = directory;
  state.today = today;
  state.systems_label = systems_label;
  state.memo_task = &memo_holder;
  state.people = people;
  set_key_help(KEY_HELP_FORM);
  int key = run_task_form(&defaults, &state);
  if (key == KEY_ESC) {
    show_alert(0, 10, "No Changes");
  } else {
    // Only the defaults change: the list heads stay as stored.
    TaskRecord stored;
    // If this second read fails, nothing is written and the user gets the write error alert.
    bool ok = read_task(folder, 0, &stored) != -1;
    if (ok) {
      for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
        defaults.next_link[k] = stored.next_link[k];
        defaults.prev_link[k] = stored.prev_link[k];
      }
      ok = write_task(folder, 0, &defaults) != -1 && record_file_write_back(folder->file) == 0;
    }
    if (!ok) show_write_error();
  }
  set_key_help(saved_key_help);
}
