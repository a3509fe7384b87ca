#include "tasks/screens/edit_defaults.h"

#include "platform/keyboard.h"
#include "tasks/screens/task_editing.h"
#include "tasks/screens/task_form.h"
#include "tasks/task_folder.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

void edit_defaults(int, int) {
  if (!open_folder_file) return;
  int saved_key_help = key_help_mode;
  if (read_task(0, &edit_task) == -1) {
    show_alert(0, 10, "Cannot Read Folder Defaults");
    return;
  }
  // Number 0 names the defaults memo, so F10 in the form edits that one.
  edit_task.task_number = 0;
  current_task.task_number = 0;
  current_task.memo_mark = ' ';
  current_record = 0;
  set_key_help(KEY_HELP_FORM);
  TaskFormState state;
  int key = run_task_form(&state);
  if (key == KEY_ESC) {
    show_alert(0, 10, "No Changes");
  } else {
    // Only the defaults change: the list heads stay as stored.
    TaskRecord stored;
    bool ok = read_task(0, &stored) != -1;
    if (ok) {
      for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
        edit_task.next_link[k] = stored.next_link[k];
        edit_task.prev_link[k] = stored.prev_link[k];
      }
      ok = write_task(0, &edit_task) != -1 && record_file_write_back(open_folder_file) == 0;
    }
    if (!ok) show_write_error();
  }
  set_key_help(saved_key_help);
}
