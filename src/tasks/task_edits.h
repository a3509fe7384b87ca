// Every change to the tasks of an open folder, once: adding a task, deleting
// tasks (the one path of Del, "delete all tagged" and a move's source),
// changing each task of a set, cloning a task with its memo and deleting a
// memo. Nothing here draws or asks: each function says what happened and the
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

// A record for a new task, allocated before its form runs so that F10 has a
// number to name the memo by. The record, or TASK_EDIT_FAILED or
// TASK_EDIT_FOLDER_FULL with nothing allocated.
int task_allocate(TaskFolder *folder);
// Gives back a record from task_allocate whose task was not stored. 0 or -1
// (the record stays in use, in no list: a rebuild of the lists frees it).
int task_free_allocated(TaskFolder *folder, int record);
// Stores `task` as the new task of `record` (from task_allocate): linked into
// all seven lists, counted, the header written. TASK_EDIT_OK; TASK_EDIT_FAILED
// when a write failed and the add was taken back whole (the task unlinked,
// its record freed, the count as before), so no task is counted that the
// user is told was not added; TASK_EDIT_NOT_UNDONE when nothing could be
// written back to take it back (the task stays linked in the cache).
int task_store_new(TaskFolder *folder, int record, TaskRecord *task);
// Both: the record of the new task, or a negative TaskEditResult.
int task_add(TaskFolder *folder, TaskRecord *task);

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
