// Reading a folder's tasks for an export and adding outside tasks to it.
#include "openformats/folder_tasks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "config/config_files.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/folder_transaction.h"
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

// A task of the folder that an import may change, as it was.
struct HeldTask {
  int record;
  TaskRecord task;
  std::string memo;
};

// The folder's live tasks by the keys of their ids (own uuid, and the id
// each arrived with). -1 when a record could not be read.
static int index_folder(TaskFolder *folder, const TaskIds &ids,
                        std::unordered_map<std::string, int> *by_key, std::vector<HeldTask> *held) {
  uint32_t slots = record_file_slot_count(folder->file);
  for (uint32_t n = 1; n < slots && n <= static_cast<uint32_t>(MAX_LINKED_RECORD); ++n) {
    HeldTask entry;
    entry.record = static_cast<int>(n);
    int flag = read_task(folder, entry.record, &entry.task);
    if (flag == -1) return -1;
    if (!(flag & RECORD_IN_USE)) continue;
    uint32_t number = entry.task.task_number;
    int at = static_cast<int>(held->size());
    held->push_back(entry);
    (*by_key)[own_uuid(ids.directory_id, number)] = at;
    auto it = ids.outside.find(number);
    if (it != ids.outside.end()) (*by_key)[id_key(it->second)] = at;
  }
  return 0;
}

// The bytes of a task record that an import sets: every field but the
// flags, the reserved bytes, the memo mark, the links and the number.
static void take_fields(TaskRecord *target, const TaskRecord &from) {
  char reserved[2];
  memcpy(reserved, target->reserved, sizeof reserved);
  memcpy(reinterpret_cast<char *>(target) + 1, reinterpret_cast<const char *>(&from) + 1,
         offsetof(TaskRecord, memo_mark) - 1);
  memcpy(target->reserved, reserved, sizeof reserved);
}

AddFailure add_outside_tasks(TaskFolder *folder, const char *directory, std::vector<OutsideTask> *tasks,
                             TaskIds *ids, ImportCounts *counts) {
  ImportCounts local;
  if (!counts) counts = &local;
  *counts = ImportCounts();
  if (!folder->file) return ADD_WRITE_FAILED;

  // Which entries the folder already holds.
  std::unordered_map<std::string, int> by_key;
  std::vector<HeldTask> held;
  if (ids && index_folder(folder, *ids, &by_key, &held) != 0) return ADD_WRITE_FAILED;
  std::vector<int> match(tasks->size(), -1);
  std::vector<int> named_by(held.size(), -1);  // the entry that names each held task
  long adding = 0;
  for (size_t i = 0; i < tasks->size(); ++i) {
    const std::string &id = (*tasks)[i].id;
    auto it = id.empty() ? by_key.end() : by_key.find(id_key(id));
    if (it != by_key.end()) {
      // A task may be named by its own uuid and by the one it arrived
      // with: two entries that do so would both change it.
      int &first = named_by[static_cast<size_t>(it->second)];
      if (first >= 0) {
        counts->first_place = (*tasks)[static_cast<size_t>(first)].place;
        counts->second_place = (*tasks)[i].place;
        return ADD_SAME_TASK;
      }
      first = static_cast<int>(i);
      match[i] = it->second;
    } else {
      ++adding;
    }
  }
  long have = folder->header.task_count > 0 ? folder->header.task_count : 0;
  counts->room = MAX_LINKED_RECORD - have > 0 ? MAX_LINKED_RECORD - have : 0;
  counts->wanted = adding;
  if (have + adding > MAX_LINKED_RECORD) return ADD_FOLDER_FULL;

  std::vector<std::pair<uint32_t, std::string>> new_ids;
  for (size_t i = 0; i < tasks->size(); ++i) {
    if (match[i] >= 0) continue;
    OutsideTask &entry = (*tasks)[i];
    uint32_t number = next_task_number(directory, +1);
    if (number == COUNTER_FAILED) return ADD_NO_NUMBERS;
    entry.task.task_number = number;
    entry.task.flags = TASK_TAGGED | TASK_NEW;
    entry.task.memo_mark = entry.memo.empty() ? ' ' : '+';
    memset(entry.task.next_link, 0, sizeof entry.task.next_link);
    memset(entry.task.prev_link, 0, sizeof entry.task.prev_link);
    if (keepable_id(entry.id)) new_ids.emplace_back(number, entry.id);
  }
  // The ids go first: a line for a number that then never arrives is
  // harmless (numbers are not given twice), a task without its line would
  // come back as a new one.
  if (ids && task_ids_append(ids, new_ids) != 0) return ADD_WRITE_FAILED;

  // The whole import is one folder transaction: stopped or failed at any
  // point, the folder is as it was (at worst a new memo file that no task
  // names is left).
  std::vector<std::string> gone_memos;
  FolderTransaction transaction;
  if (folder_transaction_begin(&transaction, folder, directory) != 0) return ADD_WRITE_FAILED;
  bool ok = true;
  for (size_t i = 0; ok && i < tasks->size(); ++i) {
    const OutsideTask &entry = (*tasks)[i];
    if (match[i] >= 0) {
      HeldTask &old = held[static_cast<size_t>(match[i])];
      if (old.task.memo_mark != ' ') old.memo = read_memo(directory, folder, &old.task);
      TaskRecord task = old.task;
      take_fields(&task, entry.task);
      task.memo_mark = entry.memo.empty() ? ' ' : '+';
      if (memcmp(&task, &old.task, sizeof task) == 0 && entry.memo == old.memo) {
        ++counts->unchanged;
        continue;
      }
      if (write_task(folder, old.record, &task) == -1) ok = false;
      std::string name = task_memo_name(folder, &task);
      if (ok && !entry.memo.empty() && entry.memo != old.memo)
        ok = folder_transaction_write_memo(&transaction, name.c_str(), entry.memo.data(),
                                           static_cast<long>(entry.memo.size())) == 0;
      if (ok && entry.memo.empty() && old.task.memo_mark != ' ') gone_memos.push_back(name);
      ++counts->changed;
      continue;
    }
    int record = record_file_allocate(folder->file);
    if (record < 0 || record > MAX_LINKED_RECORD || write_task(folder, record, &entry.task) == -1) ok = false;
    if (ok && !entry.memo.empty())
      ok = folder_transaction_write_memo(&transaction, task_memo_name(folder, &entry.task), entry.memo.data(),
                                         static_cast<long>(entry.memo.size())) == 0;
    ++counts->added;
  }
  if (ok && rebuild_folder_lists(folder) < 0) ok = false;
  if (!ok) folder_transaction_abort(&transaction, folder);
  if (!ok || folder_transaction_commit(&transaction, folder) != 0) {
    counts->added = counts->changed = counts->unchanged = 0;
    return ADD_WRITE_FAILED;
  }
  // Memos that the changed tasks no longer have go once the records that
  // named them are written; one left behind is only an unused file.
  for (const std::string &name : gone_memos) delete_data_file(directory, name.c_str(), MEMO_EXTENSION);
  return ADD_OK;
}
