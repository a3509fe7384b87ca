// Task changes. Deleting goes through a folder transaction, so a deletion
// cut short by a kill or a failed write leaves every task as it was; memo
// files go only after the transaction is committed, so no task that stays
// ever loses its memo.
#include "tasks/task_edits.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/ascii.h"

#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/bulk_links.h"
#include "tasks/folder_transaction.h"
#include "tasks/reindex.h"
#include "tasks/sort_index.h"
#include "tasks/task_change_record.h"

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
  return remove_data_file(directory, name, MEMO_EXTENSION);
}

}  // namespace

int task_allocate(TaskFolder *folder, const char *directory, uint32_t number) {
  int record = record_file_next_free(folder->file);
  if (record < 0) return TASK_EDIT_FAILED;
  // The lists' 16-bit links cannot reach it.
  if (record > MAX_LINKED_RECORD) return TASK_EDIT_FOLDER_FULL;
  if (task_change_begin(folder, directory, record, number) != 0) return TASK_EDIT_FAILED;
  // A freed slot keeps the body it had; a blank one cannot be taken for the
  // new task's at the next open.
  TaskRecord blank;
  memset(&blank, 0, sizeof blank);
  int taken = record_file_allocate(folder->file);
  if (taken == record && write_task(folder, record, &blank) != -1) return record;
  if (taken > 0) record_file_delete(folder->file, static_cast<uint16_t>(taken));
  task_change_end(folder, directory);  // a record left is settled by the next open
  return TASK_EDIT_FAILED;
}

int task_abandon_add(TaskFolder *folder, const char *directory, int record, uint32_t number) {
  bool freed = record <= 0 || record_file_delete(folder->file, static_cast<uint16_t>(record)) == 1;
  // The memo may go before the record: while the change record is there,
  // the next open frees a record that does not hold its task.
  int memo = number != 0 ? task_delete_memo(folder, directory, number) : 0;
  if (!freed || task_change_end(folder, directory) != 0) return TASK_EDIT_FAILED;
  return memo != 0 ? TASK_EDIT_MEMO_LEFT : TASK_EDIT_OK;
}

// A failed write makes the file refuse changes until a write-back gets
// through: only then can the add be taken back.
int task_store_new(TaskFolder *folder, const char *directory, int record, TaskRecord *task) {
  // The copied links are those of the source; marked as in no list, a link
  // that fails half way leaves nothing for the take-back to follow wrongly.
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) task->next_link[k] = task->prev_link[k] = -1;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count + 1);
  if (task_link_all(folder, record, task) == 0 && task_folder_write_header(folder) == 0 &&
      task_change_end(folder, directory) == 0)
    return TASK_EDIT_OK;
  if (record_file_write_back(folder->file) != 0) return TASK_EDIT_NOT_UNDONE;
  TaskRecord linked = *task;
  bool undone = task_unlink_all(folder, record, &linked) == 0;
  if (record_file_delete(folder->file, static_cast<uint16_t>(record)) != 1) undone = false;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - 1);
  if (task_folder_write_header(folder) != 0) undone = false;
  // Told "not added", the user must not find it after a stop: the take-back
  // is written before that is said.
  if (undone && record_file_write_back(folder->file) != 0) undone = false;
  return undone ? TASK_EDIT_FAILED : TASK_EDIT_NOT_UNDONE;
}

int task_add(TaskFolder *folder, const char *directory, TaskRecord *task) {
  int record = task_allocate(folder, directory, task->task_number);
  if (record < 0) return record;
  int stored = task_store_new(folder, directory, record, task);
  if (stored == TASK_EDIT_FAILED) task_abandon_add(folder, directory, 0, 0);
  return stored == TASK_EDIT_OK ? record : stored;
}

int task_store_changed(TaskFolder *folder, const char *directory, int record, TaskRecord *task,
                       const unsigned char changed_orders[SORT_ORDER_COUNT]) {
  bool relink = false;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (changed_orders[k]) relink = true;
  // The record alone is one page written whole: no change record is needed.
  if (!relink) return write_task(folder, record, task) == -1 ? TASK_EDIT_NOT_UNDONE : TASK_EDIT_OK;
  if (task_change_begin(folder, directory, 0, 0) != 0) return TASK_EDIT_FAILED;
  bool ok = true;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    if (!changed_orders[k]) continue;
    if (task_unlink(folder, record, task, k) != 0) ok = false;
    if (task_link(folder, record, task, k) != 0) ok = false;
  }
  if (write_task(folder, record, task) == -1) ok = false;
  if (ok && task_change_end(folder, directory) != 0) ok = false;
  return ok ? TASK_EDIT_OK : TASK_EDIT_NOT_UNDONE;
}

int task_reindex(TaskFolder *folder, const char *directory) {
  if (task_change_begin(folder, directory, 0, 0) != 0) return -1;
  int count = rebuild_folder_lists(folder);
  if (count < 0 || task_change_end(folder, directory) != 0) return -1;
  return count;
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
