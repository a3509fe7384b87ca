// The sorted lists kept in memory beside the folder file. Each list is a
// balanced tree ordered by the task's keys for that order and, among equal
// keys, by a tie number: the tasks found in the file get their list position,
// and every later insert a number below all others, so it stands before the
// tasks with keys equal to its own, exactly where the walking insert puts it.
// Removing a task erases it by its remembered place, so no comparison is made
// with keys that the caller is about to change.
#include "tasks/sort_index.h"

#include <iterator>

bool SortIndexOrder::operator()(const SortIndexEntry &a, const SortIndexEntry &b) const {
  const TaskRecord *ka = &index->keys[static_cast<size_t>(a.record)];
  const TaskRecord *kb = &index->keys[static_cast<size_t>(b.record)];
  if (task_sorts_after(kb, ka, order)) return true;
  if (task_sorts_after(ka, kb, order)) return false;
  return a.tie < b.tie;
}

using OrderSet = std::set<SortIndexEntry, SortIndexOrder>;

static void make_room(SortIndex *index, size_t records) {
  if (index->keys.size() >= records) return;
  index->keys.resize(records);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    index->places[static_cast<size_t>(k)].resize(records);
    index->linked[static_cast<size_t>(k)].resize(records, 0);
  }
}

static void reset(SortIndex *index) {
  index->keys.clear();
  index->lists.clear();
  index->places.assign(SORT_ORDER_COUNT, {});
  index->linked.assign(SORT_ORDER_COUNT, {});
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    index->lists.push_back(std::make_unique<OrderSet>(SortIndexOrder{index, k}));
  index->next_tie = -1;
  index->usable = 0;
}

// Follows list k in memory from its head and files every task in the tree.
// False when the list is not a sound ascending list of exactly the live
// tasks (a loop, a free record, a broken back link, keys out of order).
static bool take_list(SortIndex *index, const std::vector<unsigned char> &live, int live_count, int k) {
  size_t slots = index->keys.size();
  std::vector<unsigned char> seen(slots, 0);
  int previous = 0;
  int count = 0;
  OrderSet *list = index->lists[static_cast<size_t>(k)].get();
  for (int r = index->keys[0].next_link[k]; r > 0; r = index->keys[static_cast<size_t>(r)].next_link[k]) {
    size_t at = static_cast<size_t>(r);
    if (at >= slots || !live[at] || seen[at]) return false;
    const TaskRecord *task = &index->keys[at];
    if (task->prev_link[k] != previous) return false;
    if (previous > 0 && task_sorts_after(&index->keys[static_cast<size_t>(previous)], task, k)) return false;
    seen[at] = 1;
    index->places[static_cast<size_t>(k)][at] = list->insert(list->end(), SortIndexEntry{r, count});
    index->linked[static_cast<size_t>(k)][at] = 1;
    previous = r;
    ++count;
  }
  return count == live_count;
}

int sort_index_build(SortIndex *index, TaskFolder *folder) {
  reset(index);
  index->folder = folder;
  if (!folder || !folder->file) return -1;
  size_t slots = record_file_slot_count(folder->file);
  if (slots == 0) return -1;
  make_room(index, slots);
  std::vector<unsigned char> live(slots, 0);
  int live_count = 0;
  for (size_t r = 0; r < slots; ++r) {
    int flag = record_file_read(folder->file, static_cast<uint16_t>(r), &index->keys[r]);
    if (flag == -1) return -1;
    if (r > 0 && (flag & RECORD_IN_USE)) {
      live[r] = 1;
      ++live_count;
    }
  }
  bool sound = slots <= static_cast<size_t>(MAX_LINKED_RECORD) + 1;
  for (int k = 0; sound && k < SORT_ORDER_COUNT; ++k) sound = take_list(index, live, live_count, k);
  if (!sound) {
    reset(index);
    return 0;
  }
  index->usable = 1;
  return 0;
}

// Reads record r, lets `change` set one link, writes it back. 0 or -1.
template <typename Change>
static int rewrite_link(const SortIndex *index, int r, Change change) {
  TaskRecord neighbour;
  if (read_task(index->folder, r, &neighbour) == -1) return -1;
  change(&neighbour);
  return write_task(index->folder, r, &neighbour) == -1 ? -1 : 0;
}

// The walking insert and removal, for a folder whose lists the index could
// not take. They write the task as well, which the caller does again.
static int walk_link(SortIndex *index, TaskRecord *task, int order, int r) {
  if (!index->folder) return -1;
  return task_link(index->folder, r, task, order);
}

int sort_index_link(SortIndex *index, TaskRecord *task, int order, int r) {
  if (!index->usable) return walk_link(index, task, order, r);
  size_t at = static_cast<size_t>(r);
  make_room(index, at + 1);
  index->keys[at] = *task;
  OrderSet *list = index->lists[static_cast<size_t>(order)].get();
  auto place = list->insert(SortIndexEntry{r, index->next_tie--}).first;
  index->places[static_cast<size_t>(order)][at] = place;
  index->linked[static_cast<size_t>(order)][at] = 1;
  int before = place == list->begin() ? 0 : std::prev(place)->record;
  auto after_place = std::next(place);
  int after = after_place == list->end() ? 0 : after_place->record;
  int rc = 0;
  if (after != 0 && rewrite_link(index, after, [&](TaskRecord *t) { t->prev_link[order] = static_cast<int16_t>(r); }) != 0)
    rc = -1;
  if (rewrite_link(index, before, [&](TaskRecord *t) { t->next_link[order] = static_cast<int16_t>(r); }) != 0) rc = -1;
  task->prev_link[order] = static_cast<int16_t>(before);
  task->next_link[order] = static_cast<int16_t>(after);
  return rc;
}

int sort_index_unlink(SortIndex *index, TaskRecord *task, int order, int r) {
  size_t at = static_cast<size_t>(r);
  if (!index->usable) return index->folder ? task_unlink(index->folder, r, task, order) : -1;
  if (at >= index->keys.size() || !index->linked[static_cast<size_t>(order)][at]) return -1;
  OrderSet *list = index->lists[static_cast<size_t>(order)].get();
  auto place = index->places[static_cast<size_t>(order)][at];
  int before = place == list->begin() ? 0 : std::prev(place)->record;
  auto after_place = std::next(place);
  int after = after_place == list->end() ? 0 : after_place->record;
  list->erase(place);
  index->linked[static_cast<size_t>(order)][at] = 0;
  int rc = 0;
  if (rewrite_link(index, before, [&](TaskRecord *t) { t->next_link[order] = static_cast<int16_t>(after); }) != 0) rc = -1;
  if (after != 0 &&
      rewrite_link(index, after, [&](TaskRecord *t) { t->prev_link[order] = static_cast<int16_t>(before); }) != 0)
    rc = -1;
  task->next_link[order] = -1;
  task->prev_link[order] = -1;
  return rc;
}

static int write_linked_task(const SortIndex *index, const TaskRecord *task, int r) {
  if (!index->folder) return -1;
  index->folder->current_record = r;
  return write_task(index->folder, r, task) == -1 ? -1 : 0;
}

int sort_index_link_all(SortIndex *index, TaskRecord *task, int r) {
  int rc = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (sort_index_link(index, task, k, r) != 0) rc = -1;
  if (write_linked_task(index, task, r) != 0) rc = -1;
  return rc;
}

int sort_index_unlink_all(SortIndex *index, TaskRecord *task, int r) {
  int rc = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (sort_index_unlink(index, task, k, r) != 0) rc = -1;
  if (write_linked_task(index, task, r) != 0) rc = -1;
  return rc;
}

void sort_index_note(SortIndex *index, const TaskRecord *task, int r) {
  if (!index->usable || r <= 0 || static_cast<size_t>(r) >= index->keys.size()) return;
  index->keys[static_cast<size_t>(r)] = *task;
}

int sort_index_last(const SortIndex *index, int order) {
  if (!index->usable) return 0;
  const OrderSet *list = index->lists[static_cast<size_t>(order)].get();
  return list->empty() ? 0 : list->rbegin()->record;
}

// One by one, for a folder whose lists the index could not take.
static int remove_walking(TaskFolder *folder, const std::vector<int> &doomed) {
  int rc = 0;
  for (int r : doomed) {
    TaskRecord task;
    if (read_task(folder, r, &task) == -1) {
      rc = -1;
      continue;
    }
    task.flags = 0;
    if (task_unlink_all(folder, r, &task) != 0) rc = -1;
    if (record_file_delete(folder->file, static_cast<uint16_t>(r)) != 1) rc = -1;
  }
  return rc;
}

int sort_index_remove_many(SortIndex *index, const std::vector<int> &doomed) {
  if (!index->folder || !index->folder->file) return -1;
  if (!index->usable) return remove_walking(index->folder, doomed);
  RecordFile *file = index->folder->file;
  size_t slots = index->keys.size();
  std::vector<unsigned char> removed(slots, 0);
  for (int r : doomed) {
    size_t at = static_cast<size_t>(r);
    if (at == 0 || at >= slots) continue;
    removed[at] = 1;
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
      if (!index->linked[static_cast<size_t>(k)][at]) continue;
      index->lists[static_cast<size_t>(k)]->erase(index->places[static_cast<size_t>(k)][at]);
      index->linked[static_cast<size_t>(k)][at] = 0;
    }
  }
  // The links every remaining task (and the header record) has now.
  std::vector<std::vector<int16_t>> next(SORT_ORDER_COUNT, std::vector<int16_t>(slots, 0));
  std::vector<std::vector<int16_t>> prev(SORT_ORDER_COUNT, std::vector<int16_t>(slots, 0));
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    int before = 0;
    for (const SortIndexEntry &entry : *index->lists[static_cast<size_t>(k)]) {
      next[static_cast<size_t>(k)][static_cast<size_t>(before)] = static_cast<int16_t>(entry.record);
      prev[static_cast<size_t>(k)][static_cast<size_t>(entry.record)] = static_cast<int16_t>(before);
      before = entry.record;
    }
  }
  int rc = 0;
  for (size_t r = 0; r < slots; ++r) {
    TaskRecord task;
    int flag = record_file_read(file, static_cast<uint16_t>(r), &task);
    if (flag == -1) {
      rc = -1;
      continue;
    }
    if (!(flag & RECORD_IN_USE)) continue;
    bool changed = false;
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
      int16_t want_next = removed[r] ? -1 : next[static_cast<size_t>(k)][r];
      int16_t want_prev = removed[r] ? -1 : (r == 0 ? task.prev_link[k] : prev[static_cast<size_t>(k)][r]);
      if (task.next_link[k] != want_next || task.prev_link[k] != want_prev) changed = true;
      task.next_link[k] = want_next;
      task.prev_link[k] = want_prev;
    }
    if (removed[r] && task.flags != 0) {
      task.flags = 0;
      changed = true;
    }
    if (changed && record_file_write(file, static_cast<uint16_t>(r), &task, KEEP_FLAG) == -1) rc = -1;
    if (removed[r] && record_file_delete(file, static_cast<uint16_t>(r)) != 1) rc = -1;
  }
  return rc;
}
