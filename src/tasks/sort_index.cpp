// The sorted lists kept in memory beside the folder file. Each list is an
// array of record numbers in list order, 2 bytes a task. Building follows
// the file's lists through arrays of their links and sort keys only, which
// fit the cache; a new task goes in by binary search before the first task
// it does not sort after (before its equals, where the walking insert puts
// it), and a removed task is found among the tasks whose keys equal its
// copy's. Moving the tail of an array on an insert costs microseconds.
#include "tasks/sort_index.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "store/dates.h"
#include "tasks/task_fields.h"

using RecordList = std::vector<int16_t>;

static void make_room(SortIndex *index, size_t records) {
  if (index->keys.size() >= records) return;
  index->keys.resize(records);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) index->linked[static_cast<size_t>(k)].resize(records, 0);
}

static void reset(SortIndex *index) {
  index->keys.clear();
  index->keys.shrink_to_fit();
  index->lists.assign(SORT_ORDER_COUNT, {});
  index->linked.assign(SORT_ORDER_COUNT, {});
  index->usable = 0;
}

static const TaskRecord *key_of(const SortIndex *index, int r) { return &index->keys[static_cast<size_t>(r)]; }

// Where the tasks that `key` does not sort after begin in list k: the place
// of a new task with these keys.
static RecordList::const_iterator first_not_before(const SortIndex *index, int k, const TaskRecord *key) {
  const RecordList &list = index->lists[static_cast<size_t>(k)];
  return std::partition_point(list.begin(), list.end(),
                              [&](int16_t e) { return task_sorts_after(key, key_of(index, e), k) != 0; });
}

// The place of record r in list k, or -1. It is looked for among the tasks
// whose keys equal its copy's; should the copy's keys have changed since it
// was linked, the whole list is searched.
static long place_of(const SortIndex *index, int k, int r) {
  const RecordList &list = index->lists[static_cast<size_t>(k)];
  const TaskRecord *key = key_of(index, r);
  for (auto at = first_not_before(index, k, key); at != list.end() && !task_sorts_after(key_of(index, *at), key, k);
       ++at)
    if (*at == r) return at - list.begin();
  auto at = std::find(list.begin(), list.end(), static_cast<int16_t>(r));
  return at == list.end() ? -1 : at - list.begin();
}

// A text field within its width: upper-cased, zero from its first zero
// byte on, as compare_ascii_nocase reads it.
static unsigned char *put_text(unsigned char *out, const char *text, size_t width) {
  bool ended = false;
  for (size_t i = 0; i < width; ++i) {
    int c = ended ? 0 : upper_ascii(static_cast<unsigned char>(text[i]));
    ended = c == 0;
    *out++ = static_cast<unsigned char>(c);
  }
  return out;
}

static unsigned char *put_day(unsigned char *out, const char *date) {
  DayNumber day = day_number(date);
  *out++ = static_cast<unsigned char>(day >> 8);
  *out++ = static_cast<unsigned char>(day & 0xFF);
  return out;
}

int sort_key_size(int order) {
  switch (order) {
    case SORT_PRIORITY: return sizeof(TaskRecord::priority) + 2;
    case SORT_NAME: return sizeof(TaskRecord::assigned_to) + sizeof(TaskRecord::priority) + 2;
    case SORT_TASK: return 4;
    case SORT_SYSTEMS: return sizeof(TaskRecord::systems_affected);
    default: return 2;  // one date
  }
}
static_assert(sizeof(TaskRecord::assigned_to) + sizeof(TaskRecord::priority) + 2 == SORT_KEY_SIZE);
static_assert(sizeof(TaskRecord::systems_affected) <= SORT_KEY_SIZE);

void sort_key_of(const TaskRecord *task, int order, unsigned char key[SORT_KEY_SIZE]) {
  unsigned char *out = key;
  switch (order) {
    case SORT_PRIORITY:
      out = put_text(out, task->priority, sizeof task->priority);
      put_day(out, task->deadline);
      break;
    case SORT_NAME:
      out = put_text(out, task->assigned_to, sizeof task->assigned_to);
      out = put_text(out, task->priority, sizeof task->priority);
      put_day(out, task->deadline);
      break;
    case SORT_TASK:
      for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<unsigned char>(task->task_number >> shift);
      break;
    case SORT_DATE: put_day(out, task->date_reported); break;
    case SORT_DEADLINE: put_day(out, task->deadline); break;
    case SORT_SYSTEMS: put_text(out, task->systems_affected, sizeof task->systems_affected); break;
    case SORT_START: put_day(out, task->start_date); break;
  }
}

// One list's links and keys for every slot, apart from the records:
// following the list and comparing neighbours then stays inside arrays that
// fit the cache instead of touching a record a step.
struct ListImage {
  std::vector<int16_t> next, prev;
  std::vector<unsigned char> keys;  // sort_key_size bytes a slot
};

static void image_list(const SortIndex *index, int k, ListImage *image) {
  size_t slots = index->keys.size();
  size_t width = static_cast<size_t>(sort_key_size(k));
  image->next.resize(slots);
  image->prev.resize(slots);
  image->keys.resize(slots * width);
  unsigned char key[SORT_KEY_SIZE];
  for (size_t r = 0; r < slots; ++r) {
    const TaskRecord *task = &index->keys[r];
    image->next[r] = task->next_link[k];
    image->prev[r] = task->prev_link[k];
    sort_key_of(task, k, key);
    memcpy(&image->keys[r * width], key, width);
  }
}

// Follows list k from its head and files every task in order. False when
// the list is not a sound ascending list of exactly the live tasks (a loop,
// a free record, a broken back link, keys out of order).
static bool take_list(SortIndex *index, const std::vector<unsigned char> &live, int live_count, int k) {
  ListImage image;
  image_list(index, k, &image);
  size_t slots = index->keys.size();
  size_t width = static_cast<size_t>(sort_key_size(k));
  std::vector<unsigned char> &seen = index->linked[static_cast<size_t>(k)];
  RecordList &list = index->lists[static_cast<size_t>(k)];
  list.reserve(static_cast<size_t>(live_count));
  int previous = 0;
  for (int r = image.next[0]; r > 0; r = image.next[static_cast<size_t>(r)]) {
    size_t at = static_cast<size_t>(r);
    if (at >= slots || !live[at] || seen[at] || image.prev[at] != previous) return false;
    if (previous > 0 && memcmp(&image.keys[static_cast<size_t>(previous) * width], &image.keys[at * width], width) > 0)
      return false;
    seen[at] = 1;
    list.push_back(static_cast<int16_t>(r));
    previous = r;
  }
  return list.size() == static_cast<size_t>(live_count);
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
  RecordList &list = index->lists[static_cast<size_t>(order)];
  size_t place = static_cast<size_t>(first_not_before(index, order, key_of(index, r)) - list.begin());
  list.insert(list.begin() + static_cast<long>(place), static_cast<int16_t>(r));
  index->linked[static_cast<size_t>(order)][at] = 1;
  int before = place == 0 ? 0 : list[place - 1];
  int after = place + 1 == list.size() ? 0 : list[place + 1];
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
  RecordList &list = index->lists[static_cast<size_t>(order)];
  long found = place_of(index, order, r);
  if (found < 0) return -1;
  size_t place = static_cast<size_t>(found);
  int before = place == 0 ? 0 : list[place - 1];
  int after = place + 1 == list.size() ? 0 : list[place + 1];
  list.erase(list.begin() + found);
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
  const RecordList &list = index->lists[static_cast<size_t>(order)];
  return list.empty() ? 0 : list.back();
}

// A search tries this many tasks in list order before it tries the rest of
// the list in memory order: a match close by is found at once.
constexpr size_t SEARCH_NEAR = 64;

int sort_index_find(const SortIndex *index, int order, int from, const char *wanted) {
  size_t at = static_cast<size_t>(from);
  if (!index->usable || from <= 0 || at >= index->keys.size() || !index->linked[static_cast<size_t>(order)][at])
    return -1;
  long found = place_of(index, order, from);
  if (found < 0) return -1;
  const RecordList &list = index->lists[static_cast<size_t>(order)];
  size_t near_end = std::min(list.size(), static_cast<size_t>(found) + SEARCH_NEAR);
  for (size_t i = static_cast<size_t>(found); i < near_end; ++i)
    if (task_matches(key_of(index, list[i]), wanted)) return list[i];
  if (near_end == list.size()) return 0;
  // Further on, the copies are tried in memory order, where reading them
  // streams: in list order each would be a wait for memory.
  enum : unsigned char { NOT_LOOKED_AT, TO_TRY, MATCHES };
  std::vector<unsigned char> state(index->keys.size(), NOT_LOOKED_AT);
  for (size_t i = near_end; i < list.size(); ++i) state[static_cast<size_t>(list[i])] = TO_TRY;
  for (size_t r = 1; r < state.size(); ++r)
    if (state[r] == TO_TRY && task_matches(&index->keys[r], wanted)) state[r] = MATCHES;
  for (size_t i = near_end; i < list.size(); ++i)
    if (state[static_cast<size_t>(list[i])] == MATCHES) return list[i];
  return 0;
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
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) index->linked[static_cast<size_t>(k)][at] = 0;
  }
  for (RecordList &list : index->lists)
    std::erase_if(list, [&](int16_t e) { return removed[static_cast<size_t>(e)] != 0; });
  // The links every remaining task (and the header record) has now.
  std::vector<std::vector<int16_t>> next(SORT_ORDER_COUNT, std::vector<int16_t>(slots, 0));
  std::vector<std::vector<int16_t>> prev(SORT_ORDER_COUNT, std::vector<int16_t>(slots, 0));
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    int before = 0;
    for (int16_t record : index->lists[static_cast<size_t>(k)]) {
      next[static_cast<size_t>(k)][static_cast<size_t>(before)] = record;
      prev[static_cast<size_t>(k)][static_cast<size_t>(record)] = static_cast<int16_t>(before);
      before = record;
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
