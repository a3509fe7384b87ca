// An in-memory index of the seven sorted lists of the open folder: the sort
// keys of every live task and its place in each list, so that linking a task
// finds its neighbours by binary search instead of walking the list through
// the record cache. The links it writes are byte for byte those of the
// walking insert: a task goes before every task whose keys equal its own.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "tasks/task_folder.h"

struct SortIndexEntry {
  int record;
  int64_t tie;  // among equal keys, smaller stands first
};

struct SortIndex;
// The ordering of one list: by the tasks' keys, then by tie.
struct SortIndexOrder {
  const SortIndex *index;
  int order;
  bool operator()(const SortIndexEntry &a, const SortIndexEntry &b) const;
};

struct SortIndex {
  TaskFolder *folder = nullptr;  // the folder the index was built from
  // Copy of each record by record number: its fields as last written, but
  // not its links (the lists below hold the order).
  std::vector<TaskRecord> keys;
  std::vector<std::unique_ptr<std::set<SortIndexEntry, SortIndexOrder>>> lists;
  // Where each record stands in each list (valid while it is linked).
  std::vector<std::vector<std::set<SortIndexEntry, SortIndexOrder>::iterator>> places;
  std::vector<std::vector<unsigned char>> linked;
  int64_t next_tie = -1;  // later inserts get smaller ties
  // 0 when the folder's lists were not sound sorted lists: linking then
  // falls back to walking, which is what the lists themselves say.
  int usable = 0;
};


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
// Removes every record of `doomed` (live, linked tasks) from all seven lists
// at once: each changed neighbour and each removed task (flags 0, links -1)
// is written once, in file order, and the removed records are freed. The
// result is byte for byte that of removing them one after another. 0 or -1.
int sort_index_remove_many(SortIndex *index, const std::vector<int> &doomed);
