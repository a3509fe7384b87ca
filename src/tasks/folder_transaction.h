// A change to a folder that happens whole or not at all. The open folder is
// written back and copied under a scratch name, and the handle works on the
// copy; committing syncs the copy and the memos written meanwhile (all memos
// together), puts them in place and renames the copy over the folder.
// Aborting deletes the copy and the memos it wrote and gives the handle its
// folder back as it was. The folder's own file stays open, and so locked,
// from the beginning to the end: no other program can open the folder in
// between, and the copy is renamed over it while the copy is still open, so
// the folder's name is never free. A crash at any point before the rename
// leaves the folder untouched (at worst a new memo file that no task names,
// and the scratch copy, which the next open removes).
#pragma once
#include <string>
#include <vector>

#include "store/file_names.h"
#include "tasks/task_folder.h"

// The scratch copy of a folder under a transaction: NAME.TT$.
constexpr const char *SCRATCH_FOLDER_EXTENSION = "TT$";
// A memo written by a transaction over an existing one waits as MEMO.MM$.
constexpr const char *SCRATCH_MEMO_EXTENSION = "MM$";

struct FolderTransaction {
  const char *directory;
  char name[9];                    // the folder's name
  std::vector<std::string> memos;    // memo base names written under their scratch extension
  std::vector<std::string> created;  // memo files that did not exist and were written in place
  // The memo files of the directory, searched at the first memo written, so
  // that a memo name no file holds is created without a lookup.
  ListedDataFiles memo_files;
  int sync_batch;      // makes the memos durable at the commit; -1 before the first
  int current_record;  // the handle's, given back after an abort
  RecordFile *original;  // the folder's own file, held open while the copy is worked on
  FolderHeader header;   // the folder's header as it was; the original's header buffer meanwhile
  bool active;
};

// Begins a transaction on the open folder `folder`. 0; or -1 with the folder
// as it was, still open.
int folder_transaction_begin(FolderTransaction *transaction, TaskFolder *folder, const char *directory);
// Writes memo text for `memo_name` (a memo base name) that takes effect with
// the commit. 0 or -1.
int folder_transaction_write_memo(FolderTransaction *transaction, const char *memo_name, const void *text,
                                  long length);
// Makes the changes the folder's. 0; or -1 when they could not be made, with
// the folder as it was before the transaction. Either way the folder is open
// afterwards.
int folder_transaction_commit(FolderTransaction *transaction, TaskFolder *folder);
// Drops the changes and gives the handle its folder back as it was.
void folder_transaction_abort(FolderTransaction *transaction, TaskFolder *folder);
