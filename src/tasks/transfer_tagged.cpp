// Copy and move between folders. Order matters for durability: the entries
// reach the target's NAME.CPY whole before a move removes anything, a removal
// that fails takes the entries back out, and a NAME.CPY is cleared only after
// everything it held reached the folder.
#include "tasks/transfer_tagged.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/bulk_links.h"
#include "tasks/folder_transaction.h"

// A target folder that another copy of the program holds is refused: that
// copy may be taking its NAME.CPY in at this moment.
static bool target_held(const char *directory, const char *target) {
  int fd = open_data_file(directory, target, FOLDER_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return false;
  }
  return file_last_failure() == OPEN_FAILED_HELD;
}

// The memo names of the tasks of `records` that have a memo.
static int memo_names_of(TaskFolder *folder, const std::vector<int> &records, std::vector<std::string> *names) {
  TaskRecord task;
  for (int r : records) {
    if (read_task(folder, r, &task) == -1) return -1;
    if (task.memo_mark != ' ') names->push_back(task_memo_name(folder, &task));
  }
  return 0;
}

// A memo file longer than an entry carries (written by something other than
// the memo editor) lost its end on the way; it is not deleted with its task,
// so the text stays on disk.
static bool travelled_whole(const char *directory, const std::string &memo) {
  int fd = open_data_file(directory, memo.c_str(), MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return true;
  long size = file_size(fd);
  file_close(fd);
  return size <= TRANSFER_MEMO_LIMIT;
}

int delete_task_records(TaskFolder *folder, const char *directory, const std::vector<int> &records) {
  if (records.empty()) return TRANSFER_OK;
  std::vector<std::string> memos;
  if (memo_names_of(folder, records, &memos) != 0) return TRANSFER_WRITE_FAILED;
  FolderTransaction transaction;
  if (folder_transaction_begin(&transaction, folder, directory) != 0)
    return folder->file ? TRANSFER_WRITE_FAILED : TRANSFER_FOLDER_LOST;
  bool ok = task_unlink_many(folder, records) == 0;
  for (size_t i = 0; ok && i < records.size(); ++i)
    if (record_file_delete(folder->file, static_cast<uint16_t>(records[i])) != 1) ok = false;
  if (!ok) {
    folder_transaction_abort(&transaction, folder);
    return folder->file ? TRANSFER_WRITE_FAILED : TRANSFER_FOLDER_LOST;
  }
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - static_cast<int>(records.size()));
  if (folder_transaction_commit(&transaction, folder) != 0)
    return folder->file ? TRANSFER_WRITE_FAILED : TRANSFER_FOLDER_LOST;
  // A memo that cannot be deleted is left behind like that of any deleted
  // task; Delete of the folder removes it later.
  for (const std::string &memo : memos)
    if (travelled_whole(directory, memo)) delete_data_file(directory, memo.c_str(), MEMO_EXTENSION);
  return TRANSFER_OK;
}

// The tasks among `records` that do not carry TASK_EXPORTED yet.
static int not_yet_exported(TaskFolder *folder, const std::vector<int> &records, std::vector<int> *fresh) {
  TaskRecord task;
  for (int r : records) {
    if (read_task(folder, r, &task) == -1) return -1;
    if (!(task.flags & TASK_EXPORTED)) fresh->push_back(r);
  }
  return 0;
}

// A transfer that was taken back leaves its source tasks as they were. 0,
// or -1 when a mark could not be taken off.
static int clear_exported(TaskFolder *folder, const std::vector<int> &records) {
  TaskRecord task;
  int result = 0;
  for (int r : records) {
    if (read_task(folder, r, &task) == -1) {
      result = -1;
      continue;
    }
    task.flags &= static_cast<unsigned char>(~TASK_EXPORTED);
    if (write_task(folder, r, &task) == -1) result = -1;
  }
  return result;
}

// Sets the unreadable rest of a damaged NAME.CPY aside, then clears the file.
static int set_damaged_rest_aside(const char *directory, const char *name, long from) {
  std::vector<unsigned char> rest;
  if (read_transfer_bytes(directory, name, COPY_EXTENSION, from, &rest) != 0) return -1;
  if (rewrite_transfer_file(directory, name, DAMAGED_EXTENSION, -1, rest.data(), static_cast<long>(rest.size())) !=
      0)
    return -1;
  return delete_data_file(directory, name, COPY_EXTENSION);
}

// Keeps only the entries that did not fit.
static int keep_rest(const char *directory, const char *name, long from) {
  if (from == 0) return 0;
  std::vector<unsigned char> rest;
  if (read_transfer_bytes(directory, name, COPY_EXTENSION, from, &rest) != 0) return -1;
  return rewrite_transfer_file(directory, name, COPY_EXTENSION, 0, rest.data(), static_cast<long>(rest.size()));
}

int take_in_transfers(TaskFolder *folder, const char *directory, const TransferProgress *progress,
                      const std::vector<int> *remove, TransferOutcome *outcome) {
  char name[sizeof folder->name];
  memcpy(name, folder->name, sizeof name);
  TransferIntake intake = {progress, remove};
  int result = read_transfer_file(folder, directory, name, COPY_EXTENSION, &intake, outcome);
  int cleared = 0;
  switch (result) {
    case TRANSFER_OK: cleared = delete_data_file(directory, name, COPY_EXTENSION); break;
    case TRANSFER_DAMAGED: cleared = set_damaged_rest_aside(directory, name, outcome->consumed); break;
    case TRANSFER_FOLDER_FULL: cleared = keep_rest(directory, name, outcome->consumed); break;
    default: return result;
  }
  if (cleared != 0) {
    // Emptying it in place is the last way not to take the same tasks in twice.
    if (rewrite_transfer_file(directory, name, COPY_EXTENSION, 0, nullptr, 0) != 0) return TRANSFER_NOT_CLEARED;
  }
  return result;
}

// Takes the entries of a transfer that could not finish out of the target's
// file again, and the exported mark off the tasks that got it from it.
// `result` (the failure) when all was taken back, else TRANSFER_NOT_UNDONE.
static int take_back(TaskFolder *folder, const char *directory, const char *target, const TransferOutcome *written,
                     const std::vector<int> &fresh, int result) {
  int undone = undo_transfer_write(directory, target, COPY_EXTENSION, written);
  if (folder->file && clear_exported(folder, fresh) != 0) undone = -1;
  return undone == 0 ? result : TRANSFER_NOT_UNDONE;
}

int transfer_tagged(TaskFolder *folder, const char *directory, const char *target, uint16_t kind,
                    TransferOutcome *outcome) {
  memset(outcome, 0, sizeof *outcome);
  if (!folder->file) return TRANSFER_WRITE_FAILED;
  bool to_open_folder = compare_nocase(target, folder->name) == 0;
  if (!to_open_folder && target_held(directory, target)) return TRANSFER_TARGET_HELD;
  std::vector<int> records;
  int list_empty = 0;
  std::vector<int> fresh;
  if (tagged_task_records(folder, &records, &list_empty) != 0 || not_yet_exported(folder, records, &fresh) != 0)
    return TRANSFER_WRITE_FAILED;

  char target_name[sizeof folder->name];
  snprintf(target_name, sizeof target_name, "%s", to_open_folder ? folder->name : target);
  upper_ascii(target_name);

  TransferOutcome written;
  int result = write_transfer_file(folder, directory, target_name, COPY_EXTENSION, true, kind, nullptr, &written);
  if (result != TRANSFER_OK) return result;
  outcome->tasks = written.tasks;

  if (to_open_folder) {
    TransferOutcome taken;
    const std::vector<int> *remove = kind == TRANSFER_MOVE ? &records : nullptr;
    result = take_in_transfers(folder, directory, nullptr, remove, &taken);
    if (result != TRANSFER_OK) outcome->tasks = taken.tasks;
    // Nothing reached the folder: the entries come out of the file again so
    // that a later opening does not bring the tasks in a second time.
    if (result != TRANSFER_OK && result != TRANSFER_DAMAGED && result != TRANSFER_FOLDER_FULL &&
        result != TRANSFER_NOT_CLEARED)
      result = take_back(folder, directory, target_name, &written, fresh, result);
    return result;
  }
  if (kind == TRANSFER_MOVE) {
    result = delete_task_records(folder, directory, records);
    if (result != TRANSFER_OK) result = take_back(folder, directory, target_name, &written, fresh, result);
  }
  return result;
}
