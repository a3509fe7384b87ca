// An in-memory index of the seven sorted lists of the open folder: the sort
// keys of every live task and each list's records in order, so that linking
// a task finds its neighbours by binary search instead of walking the list
// through the record cache. The links it writes are byte for byte those of
// the walking insert: a task goes before every task whose keys equal its own.
#pragma once
#include <cstdint>
#include <vector>

#include "tasks/task_folder.h"


struct SortIndex {
  TaskFolder *folder = nullptr;  // the folder the index was built from
  // Copy of each record by record number: its fields as last written, but
  // not its links (the lists below hold the order).
  std::vector<TaskRecord> keys;
  // Each list's record numbers from first to last. Records fit a link, so
  // 16 bits hold them: an index costs the copy and 2 bytes a list a task.
  std::vector<std::vector<int16_t>> lists;
  // Whether each record stands in each list.
  std::vector<std::vector<unsigned char>> linked;
  // 0 when the folder's lists were not sound sorted lists: linking then
  // falls back to walking, which is what the lists themselves say.
  int usable = 0;
};


// The bytes of a task's keys for list k, laid out so that comparing the
// bytes of two tasks (memcmp over sort_key_size(k)) orders them exactly as
// task_sorts_after does: text upper-cased and cut at its first zero byte,
// dates as day numbers, numbers most significant byte first. The index
// checks a folder's lists with them, since a few bytes a task fit the cache
// where whole records do not.
constexpr int SORT_KEY_SIZE = 17;  // the longest: assigned to, priority, deadline
int sort_key_size(int order);
void sort_key_of(const TaskRecord *task, int order, unsigned char key[SORT_KEY_SIZE]);

// Builds the index from the open `folder`: reads every slot once and follows
// each list in memory. 0; -1 when a record cannot be read. A folder whose
// lists are damaged or out of order gives an index that is not usable.
int sort_index_build(SortIndex *index, TaskFolder *folder);
// Inserts the task of record r (its buffer holds its keys) into list k,
// writing its neighbours; the task's own links are set in the buffer but not
// written. 0, or -1 when a neighbour could not be read or written.
int sort_index_link(SortIndex *index, TaskRecord *task, int order, int r);
// The same for all seven lists, then writes the task. 0 or -1.
int sort_index_link_all(SortIndex *index, TaskRecord *task, int r);
// Removes record r from list k, writing its neighbours; the task's links for
// k become -1 in the buffer (not written). 0 or -1.
int sort_index_unlink(SortIndex *index, TaskRecord *task, int order, int r);
// All seven lists, then writes the task. 0 or -1.
int sort_index_unlink_all(SortIndex *index, TaskRecord *task, int r);
// Keeps the index's copy of record r up to date after the caller wrote it
// with fields that are not sort keys changed (flags, dates, text).
void sort_index_note(SortIndex *index, const TaskRecord *task, int r);
// The last task of list k, 0 when empty or the index is not usable.
int sort_index_last(const SortIndex *index, int order);
// The first task of list k from record `from` on (from included) whose copy
// matches `wanted` as task_matches says: its record, 0 when none, or -1 when
// the index cannot answer (not usable, `from` not in the list).
int sort_index_find(const SortIndex *index, int order, int from, const char *wanted);
// Removes every record of `doomed` (live, linked tasks) from all seven lists
// at once: each changed neighbour and each removed task (flags 0, links -1)
// is written once, in file order, and the removed records are freed. The
// result is byte for byte that of removing them one after another. 0 or -1.
int sort_index_remove_many(SortIndex *index, const std::vector<int> &doomed);
