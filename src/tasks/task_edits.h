// Every change to the tasks of an open folder, once: adding a task, storing
// a changed one, deleting tasks (the one path of Del, "delete all tagged"
// and a move's source), changing each task of a set, rebuilding the lists,
// cloning a task with its memo and deleting a memo. Nothing here draws or asks: each function says what happened and the
// screen that called it tells the user.
#pragma once
#include <cstdint>
#include <vector>

#include "tasks/task_folder.h"

enum TaskEditResult {
  TASK_EDIT_OK = 0,
  TASK_EDIT_MEMO_LEFT = 1,     // done, but memo files could not be deleted: they stay on disk
  TASK_EDIT_FAILED = -1,       // nothing changed: a read or a write failed
  TASK_EDIT_NOT_UNDONE = -2,   // a write failed and the change could not be taken back: the cache holds
                               // it and later write-backs try again
  TASK_EDIT_FOLDER_FULL = -3,  // no record that the lists can link is left
};

// Adding a task and changing one in place are each one change under a
// change record (tasks/task_change_record.h): a program stopped at any
// moment of it leaves, after the next open, the task as it was before or as
// it was stored, with sound lists, never half.
//
// A record for new task number `number`, allocated before its form runs so
// that F10 has a number to name the memo by; the add's change record names
// it from before it is taken. The record, or TASK_EDIT_FAILED or
// TASK_EDIT_FOLDER_FULL with nothing allocated.
int task_allocate(TaskFolder *folder, const char *directory, uint32_t number);
// Gives back what an add that did not happen holds: the record from
// task_allocate (0 when task_store_new gave it back already) and the memo
// made under `number`; once both are gone from the disk the add's change
// record goes. TASK_EDIT_OK; TASK_EDIT_FAILED when the record could not be
// freed on disk (the change record stays and the next open frees it);
// TASK_EDIT_MEMO_LEFT when the memo file stays.
int task_abandon_add(TaskFolder *folder, const char *directory, int record, uint32_t number);
// Stores `task` as the new task of `record` (from task_allocate): linked into
// all seven lists, counted, the folder flushed and the change record gone.
// TASK_EDIT_OK; TASK_EDIT_FAILED when a write failed and the add was taken
// back whole (the task unlinked, its record freed, the count as before), so
// no task is counted that the user is told was not added (task_abandon_add
// then gives back the rest); TASK_EDIT_NOT_UNDONE when nothing could be
// written back to take it back (the task stays linked in the cache, and the
// change record stays for the next open).
int task_store_new(TaskFolder *folder, const char *directory, int record, TaskRecord *task);
// All three for task `task` (its number set): the record of the new task,
// or a negative TaskEditResult.
int task_add(TaskFolder *folder, const char *directory, TaskRecord *task);
// Stores the changed `task` of `record`, re-linked (its links in `task`
// too) in each order k whose `changed_orders[k]` is set; a change of more than the record goes under a
// change record and is flushed. TASK_EDIT_OK, TASK_EDIT_FAILED (refused
// before anything changed: the folder holds a failed write, or the change
// record could not be written) or TASK_EDIT_NOT_UNDONE (a write failed part
// way: the cache holds the change, later write-backs try again, and the next
// open of the folder settles whatever reached the disk).
int task_store_changed(TaskFolder *folder, const char *directory, int record, TaskRecord *task,
                       const unsigned char changed_orders[SORT_ORDER_COUNT]);

// Rebuilds the seven lists and the count (Re-Index) under a change record,
// and flushes. The task count, or -1 when a read or write failed.
int task_reindex(TaskFolder *folder, const char *directory);

// Deletes the tasks of `records` in one change, whole or not at all (lists,
// slots, task_count on disk), and only once they are gone their memo files.
// With `memo_limit` above 0 a memo file longer than that stays: a move
// carried only that much of it. TASK_EDIT_OK, TASK_EDIT_MEMO_LEFT (the tasks
// are gone, *memos_left memo files stay), or TASK_EDIT_FAILED with the folder
// as before. `memos_left` may be null.
int task_delete(TaskFolder *folder, const char *directory, const std::vector<int> &records, long memo_limit,
                int *memos_left);

// Calls change(task) on every live task in file order and writes those it
// says it changed, then noted(record, task) for each. 0, or -1 when a read or
// a write failed (the others are still changed).
template <typename Change, typename Noted>
int task_change_each(TaskFolder *folder, Change change, Noted noted) {
  int result = 0;
  uint32_t slots = record_file_slot_count(folder->file);
  for (uint32_t r = 1; r < slots; ++r) {
    TaskRecord task;
    int flag = read_task(folder, static_cast<int>(r), &task);
    if (flag == -1) {
      result = -1;
      continue;
    }
    if (!(flag & RECORD_IN_USE) || !change(&task)) continue;
    if (write_task(folder, static_cast<int>(r), &task) == -1) result = -1;
    noted(static_cast<int>(r), task);
  }
  return result;
}

// Loads record `source` into `task` under the number `number` and gives it a
// copy of the source's memo. 1 memo copied, 0 no memo (or none could be
// copied: the mark is then a blank), -1 the source could not be read.
int task_clone_from(TaskFolder *folder, const char *directory, int source, uint32_t number, TaskRecord *task);
// Copies the memo of task number `from` to `to` (the defaults memo, number
// 0, seeds a new task's memo). 0, or -1 with no half copy left.
int task_copy_memo(const TaskFolder *folder, const char *directory, uint32_t from, uint32_t to);
// True when task number `number` has a memo file.
bool task_memo_exists(const TaskFolder *folder, const char *directory, uint32_t number);
// Deletes the memo file of task number `number`. 0 (also when it had none),
// or -1 when it is still there.
int task_delete_memo(const TaskFolder *folder, const char *directory, uint32_t number);
