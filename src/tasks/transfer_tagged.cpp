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
#include "tasks/move_intent.h"
#include "tasks/take_in_record.h"
#include "tasks/task_edits.h"

// The target folder is held for the whole transfer, so that no program
// opens it (and takes its NAME.CPY in, or settles the move) half way. One
// that another program holds is refused: that program may be taking its
// NAME.CPY in at this moment. A take-in of it cut short is settled first:
// entries added to a NAME.CPY that the folder holds already would bring
// those in a second time. The descriptor that holds it (-1 when there is no
// such folder file), HOLD_REFUSED, or HOLD_UNSETTLED.
constexpr int HOLD_REFUSED = -2;
constexpr int HOLD_UNSETTLED = -3;
static int hold_target(const char *directory, const char *target) {
  int fd = open_data_file(directory, target, FOLDER_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_HELD ? HOLD_REFUSED : -1;
  if (settle_take_in(directory, target, fd) == 0) return fd;
  file_close(fd);
  return HOLD_UNSETTLED;
}

// The size of NAME.CPY now, -1 when there is none: where a move's entries
// will begin. -2 when it cannot be told.
static long copy_file_size(const char *directory, const char *name) {
  int fd = open_data_file(directory, name, COPY_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? -1 : -2;
  long size = file_size(fd);
  file_close(fd);
  return size < 0 ? -2 : size;
}

// The task numbers of the tasks of `records`.
static int numbers_of(TaskFolder *folder, const std::vector<int> &records, std::vector<uint32_t> *numbers) {
  TaskRecord task;
  for (int r : records) {
    if (read_task(folder, r, &task) == -1) return -1;
    numbers->push_back(static_cast<uint32_t>(task.task_number));
  }
  return 0;
}

// A memo that cannot be deleted after a move is left behind like that of any
// deleted task: its text travelled, and Delete of the folder removes it later.
int delete_task_records(TaskFolder *folder, const char *directory, const std::vector<int> &records) {
  return task_delete(folder, directory, records, TRANSFER_MEMO_LIMIT, nullptr) >= 0 ? TRANSFER_OK
                                                                                   : TRANSFER_WRITE_FAILED;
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

int take_in_transfers(TaskFolder *folder, const char *directory, const TransferProgress *progress,
                      const std::vector<int> *remove, TransferOutcome *outcome) {
  memset(outcome, 0, sizeof *outcome);
  // A move cut short whose entries wait here must be settled first, or its
  // tasks would arrive while the source still has them. (A move into the
  // open folder itself, `remove`, is the one under way.)
  if (!remove && finish_pending_moves(folder, directory) != 0) return TRANSFER_MOVE_PENDING;
  char name[sizeof folder->name];
  memcpy(name, folder->name, sizeof name);
  if (!folder->file) return TRANSFER_WRITE_FAILED;
  int finished = settle_take_in(directory, name, folder->file->fd);
  if (finished != 0) return finished;
  // A move into the open folder is settled by its own record (NAME.MOV) at
  // the next open, which takes its tasks out and in again as one.
  TransferIntake intake = {progress, remove, remove == nullptr};
  int result = read_transfer_file(folder, directory, name, COPY_EXTENSION, &intake, outcome);
  if (result != TRANSFER_OK && result != TRANSFER_DAMAGED && result != TRANSFER_FOLDER_FULL) return result;
  int cleared = clear_taken_in(directory, name, result, outcome->consumed);
  return cleared != 0 ? cleared : result;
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

// Into the open folder: the entries go to its NAME.CPY and are taken in at
// once, the source tasks going in the same change. A TransferResult.
static int transfer_into_open_folder(TaskFolder *folder, const char *directory, uint16_t kind,
                                     const std::vector<int> &records, const std::vector<int> &fresh,
                                     TransferOutcome *outcome) {
  TransferOutcome written;
  int result = write_transfer_file(folder, directory, folder->name, COPY_EXTENSION, true, kind, nullptr, &written);
  if (result != TRANSFER_OK) return result;
  outcome->tasks = written.tasks;
  TransferOutcome taken;
  const std::vector<int> *remove = kind == TRANSFER_MOVE ? &records : nullptr;
  result = take_in_transfers(folder, directory, nullptr, remove, &taken);
  if (result != TRANSFER_OK) outcome->tasks = taken.tasks;
  // Nothing reached the folder: the entries come out of the file again so
  // that a later opening does not bring the tasks in a second time.
  if (result != TRANSFER_OK && result != TRANSFER_DAMAGED && result != TRANSFER_FOLDER_FULL &&
      result != TRANSFER_NOT_CLEARED)
    result = take_back(folder, directory, folder->name, &written, fresh, result);
  return result;
}

// To another folder: the entries reach its NAME.CPY, then a move removes the
// source tasks. A TransferResult.
static int transfer_to_other_folder(TaskFolder *folder, const char *directory, const char *target, uint16_t kind,
                                    const std::vector<int> &records, const std::vector<int> &fresh,
                                    TransferOutcome *outcome) {
  TransferOutcome written;
  int result = write_transfer_file(folder, directory, target, COPY_EXTENSION, true, kind, nullptr, &written);
  if (result != TRANSFER_OK) return result;
  outcome->tasks = written.tasks;
  if (kind == TRANSFER_MOVE) {
    result = delete_task_records(folder, directory, records);
    if (result != TRANSFER_OK) result = take_back(folder, directory, target, &written, fresh, result);
  }
  return result;
}

int transfer_tagged(TaskFolder *folder, const char *directory, const char *target, uint16_t kind,
                    TransferOutcome *outcome) {
  memset(outcome, 0, sizeof *outcome);
  if (!folder->file) return TRANSFER_WRITE_FAILED;
  bool to_open_folder = compare_nocase(target, folder->name) == 0;
  char target_name[sizeof folder->name];
  snprintf(target_name, sizeof target_name, "%s", to_open_folder ? folder->name : target);
  upper_ascii(target_name);
  int hold = to_open_folder ? -1 : hold_target(directory, target_name);
  if (hold == HOLD_REFUSED) return TRANSFER_TARGET_HELD;
  if (hold == HOLD_UNSETTLED) return TRANSFER_WRITE_FAILED;

  std::vector<int> records;
  int list_empty = 0;
  std::vector<int> fresh;
  std::vector<uint32_t> numbers;
  int result = TRANSFER_OK;
  // A move of this folder left unsettled (one that failed and could not be
  // taken back) is settled first, before the tagged tasks are looked at: its
  // record must not be written over.
  if (kind == TRANSFER_MOVE && move_recorded(directory, folder->name)) {
    finish_pending_moves(folder, directory);
    if (move_recorded(directory, folder->name)) result = TRANSFER_MOVE_PENDING;
  }
  if (result == TRANSFER_OK &&
      (tagged_task_records(folder, &records, &list_empty) != 0 || not_yet_exported(folder, records, &fresh) != 0 ||
       numbers_of(folder, records, &numbers) != 0))
    result = TRANSFER_WRITE_FAILED;
  // A move says what it is about to do before it changes anything, so that
  // one cut short is finished or dropped whole at the next open.
  bool recorded = false;
  if (result == TRANSFER_OK && kind == TRANSFER_MOVE && !records.empty()) {
    long offset = copy_file_size(directory, target_name);
    if (offset < -1 || move_intent_write(directory, folder->name, target_name, offset, numbers) != 0)
      result = TRANSFER_WRITE_FAILED;
    else
      recorded = true;
  }
  if (result == TRANSFER_OK)
    result = to_open_folder ? transfer_into_open_folder(folder, directory, kind, records, fresh, outcome)
                            : transfer_to_other_folder(folder, directory, target_name, kind, records, fresh, outcome);
  // A move that could not be taken back stays recorded: the next open
  // finishes it instead of leaving the tasks in both folders. So does one
  // into the open folder whose NAME.CPY could not be cleared: the next open
  // then takes the arrivals out before the file brings them in again.
  if (recorded && result != TRANSFER_NOT_UNDONE && result != TRANSFER_NOT_CLEARED)
    move_intent_clear(directory, folder->name);
  if (hold >= 0) file_close(hold);
  return result;
}
