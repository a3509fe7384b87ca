// The user's open folder, set aside while a report walks every folder of the
// data directory: closed for the walk (the walk may open it too) and opened
// again, under its own name, on every way the report ends.
#pragma once
#include "tasks/task_folder.h"

struct UserFolder {
  TaskFolder *folder;
  const char *directory;  // where it is opened again
  char name[9];
};

// Writes back and closes `folder` of `directory`, remembering both in `user`;
// a failed write-back is shown, and the walk goes on.
void close_user_folder(UserFolder *user, TaskFolder *folder, const char *directory);
// Opens the folder again; when it cannot be, the program says so and ends.
void reopen_user_folder(UserFolder *user);
