// A change to a folder that happens whole or not at all. The open folder is
// written back and closed, copied under a scratch name, and the handle works
// on the copy; committing syncs the copy and the memos written meanwhile (all
// memos together), puts them in place and renames the copy over the folder.
// Aborting deletes the copy and the memos it wrote and reopens the folder as
// it was. A crash at any point before the rename leaves the folder untouched
// (at worst a new memo file that no task names).
#pragma once
#include <string>
#include <vector>

#include "store/file_names.h"
#include "tasks/task_folder.h"

struct FolderTransaction {
  const char *directory;
  char name[9];                    // the folder's name
  std::vector<std::string> memos;    // memo base names written under their scratch extension
  std::vector<std::string> created;  // memo files that did not exist and were written in place
  // The memo files of the directory, searched at the first memo written, so
  // that a memo name no file holds is created without a lookup.
  ListedDataFiles memo_files;
  int sync_batch;      // makes the memos durable at the commit; -1 before the first
  int current_record;  // the handle's, given back when the folder is reopened
  bool active;
};

// Begins a transaction on the open folder `folder`. 0; or -1 with the folder
// as it was (open, when it could be reopened: see folder->file).
int folder_transaction_begin(FolderTransaction *transaction, TaskFolder *folder, const char *directory);
// Writes memo text for `memo_name` (a memo base name) that takes effect with
// the commit. 0 or -1.
int folder_transaction_write_memo(FolderTransaction *transaction, const char *memo_name, const void *text,
                                  long length);
// Makes the changes the folder's. 0; or -1 when they could not be made, with
// the folder as it was before the transaction. Either way the folder is open
// again unless it could not be reopened (folder->file is then null).
int folder_transaction_commit(FolderTransaction *transaction, TaskFolder *folder);
// Drops the changes and reopens the folder as it was; folder->file is null
// when it could not be reopened.
void folder_transaction_abort(FolderTransaction *transaction, TaskFolder *folder);
