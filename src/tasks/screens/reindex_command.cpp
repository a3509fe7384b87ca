// The rebuild sorts in memory, so it takes well under a second even for a
// full folder; the message stays up while it runs all the same.
#include "tasks/screens/reindex_command.h"

#include "tasks/task_edits.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/screen.h"
#include "ui/windows.h"

void reindex_folder(TaskFolder *folder, const char *directory) {
  if (!ask_yes_no(0, 10, "Re-Index Task Database (may require time)")) {
    flash_message(0, 10, "Re-Indexing of Task Database Canceled");
    return;
  }
  open_message(0, 10, "Re-Indexing Task Database");
  int count = task_reindex(folder, directory);
  close_window();
  if (count < 0) show_alert(0, 10, DISK_WRITE_ERROR);
}
