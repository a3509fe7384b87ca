// Reading a folder's tasks for an export and adding outside tasks to it.
#include "openformats/folder_tasks.h"

#include <algorithm>
#include <cstring>

#include "config/config_files.h"
#include "openformats/task_text.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/reindex.h"

// The memo file's bytes, at most MEMO_READ_LIMIT of them; "" when the file
// is missing or cannot be read (the task then goes out without memo, as a
// transfer sends it).
static std::string read_memo(const char *directory, const TaskFolder *folder, const TaskRecord *task) {
  int fd = open_data_file(directory, task_memo_name(folder, task), MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return "";
  std::string memo(MEMO_READ_LIMIT, '\0');
  long total = 0;
  while (total < MEMO_READ_LIMIT) {
    long n = file_read(fd, &memo[total], MEMO_READ_LIMIT - total);
    if (n <= 0) break;
    total += n;
  }
  file_close(fd);
  memo.resize(total);
  return memo;
}

int collect_tasks(TaskFolder *folder, const char *directory, bool tagged_only, std::vector<OutsideTask> *tasks) {
  tasks->clear();
  if (!folder->file) return -1;
  uint32_t slots = record_file_slot_count(folder->file);
  tasks->reserve(folder->header.task_count > 0 ? folder->header.task_count : 0);
  for (uint32_t n = 1; n < slots && n <= static_cast<uint32_t>(MAX_LINKED_RECORD); ++n) {
    OutsideTask entry;
    int flag = read_task(folder, static_cast<int>(n), &entry.task);
    if (flag == -1) return -1;
    if (!(flag & RECORD_IN_USE)) continue;
    if (tagged_only && !(entry.task.flags & TASK_TAGGED)) continue;
    if (entry.task.memo_mark != ' ') entry.memo = read_memo(directory, folder, &entry.task);
    tasks->push_back(std::move(entry));
  }
  std::stable_sort(tasks->begin(), tasks->end(), [](const OutsideTask &a, const OutsideTask &b) {
    return a.task.task_number < b.task.task_number;
  });
  return 0;
}

// Writes a memo file whole (made durable by the caller's sync batch). 0 or
// -1 (a part-written file is removed).
static int write_memo(const char *directory, const char *name, const std::string &memo) {
  int fd = open_data_file(directory, name, MEMO_EXTENSION, OPEN_REWRITE);
  if (fd < 0) return -1;
  bool ok = file_write(fd, memo.data(), static_cast<long>(memo.size())) == static_cast<long>(memo.size());
  if (file_close(fd) != 0) ok = false;
  if (!ok) delete_data_file(directory, name, MEMO_EXTENSION);
  return ok ? 0 : -1;
}

// Takes a failed addition out again. The cache is dropped first: it holds
// writes that did not reach the file, and a write error refuses every change
// until then. What did reach the file (pages written when the cache was
// full) is freed record by record; every added record was free before, so
// nothing else is touched. Then the lists and count are rebuilt over what is
// left. 0, or -1 when the folder could not be put back.
static int undo_added(TaskFolder *folder, const char *directory, const std::vector<int> &records,
                      const std::vector<std::string> &memos) {
  for (const std::string &name : memos) delete_data_file(directory, name.c_str(), MEMO_EXTENSION);
  if (record_file_reload(folder->file) != 0) return -1;
  for (int record : records) {
    TaskRecord task;
    int flag = read_task(folder, record, &task);
    if (flag != -1 && (flag & RECORD_IN_USE) && !record_file_delete(folder->file, static_cast<uint16_t>(record)))
      return -1;
  }
  if (rebuild_folder_lists(folder) < 0) return -1;
  return task_folder_flush(folder);
}

AddFailure add_outside_tasks(TaskFolder *folder, const char *directory, std::vector<OutsideTask> *tasks) {
  if (!folder->file) return ADD_WRITE_FAILED;
  long have = folder->header.task_count > 0 ? folder->header.task_count : 0;
  if (have + static_cast<long>(tasks->size()) > MAX_LINKED_RECORD) return ADD_FOLDER_FULL;
  for (OutsideTask &entry : *tasks) {
    uint32_t number = next_task_number(+1);
    if (number == COUNTER_FAILED) return ADD_NO_NUMBERS;
    entry.task.task_number = number;
    entry.task.flags = TASK_TAGGED | TASK_NEW;
    entry.task.memo_mark = entry.memo.empty() ? ' ' : '+';
    memset(entry.task.next_link, 0, sizeof entry.task.next_link);
    memset(entry.task.prev_link, 0, sizeof entry.task.prev_link);
  }

  std::vector<int> records;
  std::vector<std::string> memos;
  records.reserve(tasks->size());
  // The memos are made durable together, before the folder that names them.
  int sync_batch = file_begin_sync_batch(directory);
  if (sync_batch < 0) return ADD_WRITE_FAILED;
  for (const OutsideTask &entry : *tasks) {
    int record = record_file_allocate(folder->file);
    if (record < 0) break;
    records.push_back(record);
    if (record > MAX_LINKED_RECORD || write_task(folder, record, &entry.task) == -1) break;
    if (!entry.memo.empty()) {
      std::string name = task_memo_name(folder, &entry.task);
      if (write_memo(directory, name.c_str(), entry.memo) != 0) break;
      memos.push_back(name);
    }
  }
  bool ok = records.size() == tasks->size() && (records.empty() || records.back() <= MAX_LINKED_RECORD);
  if (ok && !memos.empty()) {
    ok = file_end_sync_batch(sync_batch) == 0;
  } else {
    file_close(sync_batch);
  }
  if (ok && rebuild_folder_lists(folder) < 0) ok = false;
  if (ok && task_folder_flush(folder) != 0) ok = false;
  if (!ok) return undo_added(folder, directory, records, memos) == 0 ? ADD_WRITE_FAILED : ADD_LEFT_DAMAGED;
  return ADD_OK;
}
