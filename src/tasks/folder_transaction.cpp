// Folder transactions through a scratch copy. The copy carries its own
// extension so that nothing lists it as a folder; a memo that replaces text
// on disk waits under a scratch name of its own, so that an abort never
// touches a memo that a live task owns.
#include "tasks/folder_transaction.h"

#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "store/file_names.h"

static RecordFile *open_scratch(const char *directory, TaskFolder *folder) {
  return record_file_open(directory, folder->name, SCRATCH_FOLDER_EXTENSION, TASK_BODY_SIZE, FOLDER_HEADER_SIZE,
                          &folder->header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
}

// Gives the handle its own file back, with the header and current record it
// had when the transaction began.
static void restore_original(FolderTransaction *transaction, TaskFolder *folder) {
  folder->header = transaction->header;
  transaction->original->header = &folder->header;
  folder->file = transaction->original;
  folder->current_record = transaction->current_record;
  transaction->original = nullptr;
}

static void drop_scratch_files(FolderTransaction *transaction) {
  delete_data_file(transaction->directory, transaction->name, SCRATCH_FOLDER_EXTENSION);
  for (const std::string &memo : transaction->memos)
    delete_data_file(transaction->directory, memo.c_str(), SCRATCH_MEMO_EXTENSION);
  for (const std::string &memo : transaction->created) delete_data_file(transaction->directory, memo.c_str(), MEMO_EXTENSION);
  transaction->memos.clear();
  transaction->created.clear();
  transaction->active = false;
  if (transaction->sync_batch >= 0) file_close(transaction->sync_batch);
  transaction->sync_batch = -1;
}

int folder_transaction_begin(FolderTransaction *transaction, TaskFolder *folder, const char *directory) {
  transaction->directory = directory;
  transaction->memos.clear();
  transaction->created.clear();
  transaction->memo_files = ListedDataFiles(directory, MEMO_EXTENSION);
  transaction->active = false;
  transaction->sync_batch = -1;
  transaction->original = nullptr;
  snprintf(transaction->name, sizeof transaction->name, "%s", folder->name);
  transaction->current_record = folder->current_record;
  if (!folder->file || task_folder_flush(folder) != 0) return -1;
  if (copy_held_file(folder->file->fd, directory, transaction->name, SCRATCH_FOLDER_EXTENSION) != 0) {
    delete_data_file(directory, transaction->name, SCRATCH_FOLDER_EXTENSION);
    return -1;
  }
  RecordFile *scratch = open_scratch(directory, folder);
  if (!scratch) {
    delete_data_file(directory, transaction->name, SCRATCH_FOLDER_EXTENSION);
    return -1;
  }
  // The original keeps a header of its own, which nothing changes: it holds
  // nothing to write when it is closed after the commit. The screens' index
  // of the lists follows the original, so the copy's links go past it.
  transaction->header = folder->header;
  transaction->original = folder->file;
  transaction->original->header = &transaction->header;
  folder->file = scratch;
  folder->index = nullptr;
  transaction->active = true;
  return 0;
}

// Writes and closes; the commit makes it durable with the other memos. 0 or -1.
static int write_whole(int fd, const void *text, long length) {
  bool ok = file_write(fd, text, length) == length;
  if (file_close(fd) != 0) ok = false;
  return ok ? 0 : -1;
}

// Creates the memo file of a name that the directory search did not find:
// a descriptor; -1 when the caller must look the name up after all (it is
// listed, or something of that name appeared since); -2 on failure.
static int create_unlisted_memo(FolderTransaction *transaction, const char *memo_name) {
  if (data_file_listed(&transaction->memo_files, memo_name)) return -1;
  int fd = create_new_data_file(transaction->directory, memo_name, MEMO_EXTENSION);
  if (fd >= 0) return fd;
  OpenFailure why = file_last_failure();
  return why == OPEN_FAILED_EXISTS || why == OPEN_FAILED_LINK ? -1 : -2;
}

// A memo name that no file holds yet is written in place at once: nothing
// can be lost by it, and an abort deletes it again. Going through a scratch
// name costs a second file, so it is kept for a memo file that already holds
// text.
int folder_transaction_write_memo(FolderTransaction *transaction, const char *memo_name, const void *text,
                                  long length) {
  if (transaction->sync_batch < 0) transaction->sync_batch = file_begin_sync_batch(transaction->directory);
  if (transaction->sync_batch < 0) return -1;
  int fd = create_unlisted_memo(transaction, memo_name);
  if (fd == -2) return -1;
  if (fd >= 0) {
    transaction->created.push_back(memo_name);
    return write_whole(fd, text, length);
  }
  fd = open_data_file(transaction->directory, memo_name, MEMO_EXTENSION, OPEN_APPEND);
  if (fd < 0) return -1;
  long size = file_size(fd);
  if (size == 0) {
    transaction->created.push_back(memo_name);
    return write_whole(fd, text, length);
  }
  file_close(fd);
  if (size < 0) return -1;
  fd = open_data_file(transaction->directory, memo_name, SCRATCH_MEMO_EXTENSION, OPEN_REWRITE);
  if (fd < 0) return -1;
  transaction->memos.push_back(memo_name);
  return write_whole(fd, text, length);
}

void folder_transaction_abort(FolderTransaction *transaction, TaskFolder *folder) {
  if (!transaction->active) return;
  if (folder->file) record_file_close(folder->file);
  folder->file = nullptr;
  drop_scratch_files(transaction);
  restore_original(transaction, folder);
}

// Puts every waiting memo in place. Memos go before the folder: should the
// folder's rename fail, a memo in place belongs to no task of it (or holds the
// text its task already had) and harms nothing. 0 or -1.
static int place_memos(FolderTransaction *transaction) {
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  for (const std::string &memo : transaction->memos) {
    data_file_name(scratch, sizeof scratch, memo.c_str(), SCRATCH_MEMO_EXTENSION);
    data_file_name(target, sizeof target, memo.c_str(), MEMO_EXTENSION);
    if (file_replace(transaction->directory, scratch, target) != 0) return -1;
  }
  return 0;
}

// True when the copy no longer exists under its scratch name: the rename over
// the folder went through even though the rename's directory sync then
// failed. The folder holds the change and every memo it names is durable
// already, so the change stands; dropping the memos now would leave tasks
// naming memos that are gone, and calling it failed would bring the same
// tasks in again on the next try.
static bool copy_renamed(const FolderTransaction *transaction) {
  char scratch[PATH_BUFFER_SIZE];
  data_file_name(scratch, sizeof scratch, transaction->name, SCRATCH_FOLDER_EXTENSION);
  return file_replace_took_place(transaction->directory, scratch) == 1;
}

int folder_transaction_commit(FolderTransaction *transaction, TaskFolder *folder) {
  if (!transaction->active) return -1;
  // The copy is written back and synced, so it is whole before it is renamed;
  // it stays open, and so locked, through the rename.
  int flushed = record_file_flush(folder->file);
  // One sync for all memos, before any of them is put in place or named by
  // the folder.
  if (flushed == 0 && transaction->sync_batch >= 0) {
    flushed = file_end_sync_batch(transaction->sync_batch);
    transaction->sync_batch = -1;
  }
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  data_file_name(scratch, sizeof scratch, transaction->name, SCRATCH_FOLDER_EXTENSION);
  data_file_name(target, sizeof target, transaction->name, FOLDER_EXTENSION);
  if (flushed != 0 || place_memos(transaction) != 0 ||
      (file_replace_held(transaction->directory, scratch, target, transaction->original->fd) != 0 &&
       !copy_renamed(transaction))) {
    folder_transaction_abort(transaction, folder);
    return -1;
  }
  // The copy now bears the folder's name and the handle goes on with it. The
  // original, renamed over, is closed: it was written back when the
  // transaction began and its header did not change, so nothing is written.
  record_file_close(transaction->original);
  transaction->original = nullptr;
  transaction->memos.clear();
  transaction->created.clear();
  transaction->active = false;
  folder->current_record = transaction->current_record;
  return 0;
}
