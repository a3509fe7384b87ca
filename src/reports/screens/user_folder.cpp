/*
 * Sets the user's folder aside and brings it back; each close is paired with one reopen.
 */
#include "reports/screens/user_folder.h"

#include <cstring>

#include "tasks/screens/folder_commands.h"
#include "ui/messages.h"

void close_user_folder(UserFolder *user, TaskFolder *folder, const char *directory) {
  user->folder = folder;
  user->directory = directory;
  // Copied before the close, so reopening does not depend on what the closed folder still holds.
  memcpy(user->name, folder->name, sizeof user->name);
  if (task_folder_close(folder) != 0) show_alert(0, 10, DISK_WRITE_ERROR);
}

void reopen_user_folder(UserFolder *user) { reopen_folder_or_end(user->folder, user->directory, user->name); }
