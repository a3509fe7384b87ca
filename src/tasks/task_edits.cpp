// Task changes. Deleting goes through a folder transaction, so a deletion
// cut short by a kill or a failed write leaves every task as it was; memo
// files go only after the transaction is committed, so no task that stays
// ever loses its memo.
#include "tasks/task_edits.h"

#include <string>
#include <unordered_set>

#include "platform/ascii.h"

#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/bulk_links.h"
#include "tasks/folder_transaction.h"
#include "tasks/sort_index.h"

namespace {

constexpr int MEMO_BLOCK = 132;

// The memo names of the tasks of `records`: of every one, or (`marked_only`)
// of those whose mark says they have a memo. 0 or -1.
int memo_names_of(TaskFolder *folder, const std::vector<int> &records, bool marked_only,
                  std::vector<std::string> *names) {
  TaskRecord task;
  for (int r : records) {
    if (read_task(folder, r, &task) == -1) return -1;
    if (!marked_only || task.memo_mark != ' ') names->push_back(task_memo_name(folder, &task));
  }
  return 0;
}

// A memo file longer than `limit` (written by something other than the memo
// editor) lost its end on a move; it is not deleted, so the text stays on
// disk.
bool longer_than(const char *directory, const std::string &memo, long limit) {
  int fd = open_data_file(directory, memo.c_str(), MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return false;
  long size = file_size(fd);
  file_close(fd);
  return size > limit;
}

// Deletes one memo file; a missing one is no failure. 0 or -1.
int delete_memo_named(const char *directory, const char *name) {
  if (delete_data_file(directory, name, MEMO_EXTENSION) == 0) return 0;
  return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
}

}  // namespace

int task_allocate(TaskFolder *folder) {
  int record = record_file_allocate(folder->file);
  if (record < 0) return TASK_EDIT_FAILED;
  if (record <= MAX_LINKED_RECORD) return record;
  // The lists' 16-bit links cannot reach it: the slot goes back.
  task_free_allocated(folder, record);
  return TASK_EDIT_FOLDER_FULL;
}

int task_free_allocated(TaskFolder *folder, int record) {
  return record > 0 && record_file_delete(folder->file, static_cast<uint16_t>(record)) == 1 ? 0 : -1;
}

// A failed write makes the file refuse changes until a write-back gets
// through: only then can the add be taken back.
int task_store_new(TaskFolder *folder, int record, TaskRecord *task) {
  // The copied links are those of the source; marked as in no list, a link
  // that fails half way leaves nothing for the take-back to follow wrongly.
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) task->next_link[k] = task->prev_link[k] = -1;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count + 1);
  if (task_link_all(folder, record, task) == 0 && task_folder_write_header(folder) == 0) return TASK_EDIT_OK;
  if (record_file_write_back(folder->file) != 0) return TASK_EDIT_NOT_UNDONE;
  TaskRecord linked = *task;
  bool undone = task_unlink_all(folder, record, &linked) == 0;
  if (task_free_allocated(folder, record) != 0) undone = false;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - 1);
  if (task_folder_write_header(folder) != 0) undone = false;
  return undone ? TASK_EDIT_FAILED : TASK_EDIT_NOT_UNDONE;
}

int task_add(TaskFolder *folder, TaskRecord *task) {
  int record = task_allocate(folder);
  if (record < 0) return record;
  int stored = task_store_new(folder, record, task);
  return stored == TASK_EDIT_OK ? record : stored;
}

int task_delete(TaskFolder *folder, const char *directory, const std::vector<int> &records, long memo_limit,
                int *memos_left) {
  if (memos_left) *memos_left = 0;
  if (records.empty()) return TASK_EDIT_OK;
  std::vector<std::string> memos;
  if (memo_names_of(folder, records, memo_limit > 0, &memos) != 0) return TASK_EDIT_FAILED;
  FolderTransaction transaction;
  if (folder_transaction_begin(&transaction, folder, directory) != 0) return TASK_EDIT_FAILED;
  bool ok = task_unlink_many(folder, records) == 0;
  for (size_t i = 0; ok && i < records.size(); ++i)
    if (record_file_delete(folder->file, static_cast<uint16_t>(records[i])) != 1) ok = false;
  if (!ok) {
    folder_transaction_abort(&transaction, folder);
    return TASK_EDIT_FAILED;
  }
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - static_cast<int>(records.size()));
  if (folder_transaction_commit(&transaction, folder) != 0) return TASK_EDIT_FAILED;
  // The directory is looked at once, so that tasks without a memo file cost
  // nothing (most tasks of a large deletion have none).
  std::string pattern = std::string(folder->header.folder_code, 3) + "*." + MEMO_EXTENSION;
  std::unordered_set<std::string> present;
  for (const std::string &found : find_files(directory, pattern.c_str())) present.insert(found);
  int left = 0;
  for (const std::string &memo : memos) {
    std::string file = memo + "." + MEMO_EXTENSION;
    upper_ascii(file);
    if (!present.count(file)) continue;
    if (memo_limit > 0 && longer_than(directory, memo, memo_limit)) continue;
    if (delete_memo_named(directory, memo.c_str()) != 0) ++left;
  }
  if (memos_left) *memos_left = left;
  return left ? TASK_EDIT_MEMO_LEFT : TASK_EDIT_OK;
}

bool task_memo_exists(const TaskFolder *folder, const char *directory, uint32_t number) {
  int fd = open_data_file(directory, memo_file_name(folder->header.folder_code, number), MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_HELD;
  file_close(fd);
  return true;
}

int task_copy_memo(const TaskFolder *folder, const char *directory, uint32_t from, uint32_t to) {
  std::string source_name = memo_file_name(folder->header.folder_code, from);
  std::string target_name = memo_file_name(folder->header.folder_code, to);
  int source = open_data_file(directory, source_name.c_str(), MEMO_EXTENSION, OPEN_UPDATE);
  if (source < 0) return -1;
  int target = open_data_file(directory, target_name.c_str(), MEMO_EXTENSION, OPEN_REWRITE);
  if (target < 0) {
    file_close(source);
    return -1;
  }
  char block[MEMO_BLOCK];
  long got;
  bool ok = true;
  while (ok && (got = file_read(source, block, MEMO_BLOCK)) > 0) ok = file_write(target, block, got) == got;
  if (got < 0) ok = false;
  file_close(source);
  if (file_close(target) != 0) ok = false;
  if (!ok) delete_data_file(directory, target_name.c_str(), MEMO_EXTENSION);
  return ok ? 0 : -1;
}

int task_clone_from(TaskFolder *folder, const char *directory, int source, uint32_t number, TaskRecord *task) {
  if (read_task(folder, source, task) == -1) return -1;
  int copied = 0;
  if (task->memo_mark == '+' && task_copy_memo(folder, directory, task->task_number, number) == 0) copied = 1;
  task->task_number = number;
  return copied;
}

int task_delete_memo(const TaskFolder *folder, const char *directory, uint32_t number) {
  return delete_memo_named(directory, memo_file_name(folder->header.folder_code, number));
}
