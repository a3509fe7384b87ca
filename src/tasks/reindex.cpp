// Rebuilding the seven sorted lists of a folder. The result is the one
// that inserting every live record in record-number order would give: each
// list ascending by its order, equal keys with later records first.
#include "tasks/reindex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tasks/task_folder.h"

static uint32_t last_linkable_record(const TaskFolder *folder) {
  uint32_t slots = record_file_slot_count(folder->file);
  if (slots == 0) return 0;
  return std::min(slots - 1, static_cast<uint32_t>(MAX_LINKED_RECORD));
}

struct LiveTask {
  int record;
  TaskRecord task;
};

int rebuild_folder_lists(TaskFolder *folder) {
  if (!folder->file) return -1;
  TaskRecord header;
  if (read_task(folder, 0, &header) == -1) return -1;

  // Everything is read before anything changes, so a read failure leaves the
  // folder as it was.
  std::vector<LiveTask> live;
  uint32_t last = last_linkable_record(folder);
  live.reserve(last);
  for (uint32_t n = 1; n <= last; ++n) {
    LiveTask entry;
    entry.record = static_cast<int>(n);
    int flag = read_task(folder, entry.record, &entry.task);
    if (flag == -1) return -1;
    if (flag & RECORD_IN_USE) live.push_back(entry);
  }

  // Start from the latest record and sort stably: equal keys keep the later
  // record first, as the walking insert puts a task before its equals.
  std::vector<int> order(live.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(order.size() - 1 - i);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    header.next_link[k] = 0;
    header.prev_link[k] = 0;
  }
  std::vector<int> sorted(order);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return task_sorts_after(&live[b].task, &live[a].task, k) != 0; });
    int previous = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
      LiveTask &entry = live[sorted[i]];
      entry.task.prev_link[k] = static_cast<int16_t>(previous);
      entry.task.next_link[k] = i + 1 < sorted.size() ? static_cast<int16_t>(live[sorted[i + 1]].record) : 0;
      previous = entry.record;
    }
    header.next_link[k] = sorted.empty() ? 0 : static_cast<int16_t>(live[sorted[0]].record);
  }

  bool ok = write_task(folder, 0, &header) != -1;
  for (const LiveTask &entry : live)
    if (write_task(folder, entry.record, &entry.task) == -1) ok = false;
  folder->header.task_count = static_cast<int16_t>(live.size());
  if (task_folder_write_header(folder) != 0) ok = false;
  return ok ? static_cast<int>(live.size()) : -1;
}

int rebuild_folder_lists_walking(TaskFolder *folder) {
  if (!folder->file) return -1;
  TaskRecord task;
  // A folder without a header record is left as it is, count included.
  if (read_task(folder, 0, &task) == -1) return -1;
  folder->header.task_count = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    task.next_link[k] = 0;
    task.prev_link[k] = 0;
  }
  if (write_task(folder, 0, &task) == -1) return -1;
  bool ok = true;
  uint32_t last = last_linkable_record(folder);
  for (uint32_t n = 1; n <= last; ++n) {
    int flag = read_task(folder, static_cast<int>(n), &task);
    if (flag == -1) break;
    if (flag & RECORD_IN_USE) {
      if (task_link_all(folder, static_cast<int>(n), &task) != 0) ok = false;
      ++folder->header.task_count;
    }
  }
  if (task_folder_write_header(folder) != 0) ok = false;
  return ok ? folder->header.task_count : -1;
}
