// The tasks of a folder as the open formats see them: every live task with
// its memo, read in task-number order; and the adding of outside tasks as
// new tasks of a folder.
#pragma once
#include <string>
#include <vector>

#include "tasks/task_folder.h"

struct TaskIds;

struct OutsideTask {
  TaskRecord task;
  std::string memo;  // the memo file's CP437 bytes ("" when none)
  std::string id;    // on import: the uuid or UID it came with ("" when none)
  std::string place;  // on import: how messages name its entry ("entry 3 (line 4)")
};

// What an export writes: the tasks, the folder code that names them, the
// ids they have outside, and the day (MMDDYY) of the export.
struct ExportSet {
  std::vector<OutsideTask> tasks;
  char folder_code[4];
  char today[7];
  const TaskIds *ids;
  bool deadline_events = false;  // iCalendar: each deadline also as an all-day event
};

// Reads every live task of the open folder (only the tagged ones when
// `tagged_only`) with its memo from `directory`, sorted by task number. The
// records are scanned in order, so damaged lists cannot mislead it. 0, or -1
// when a record could not be read.
int collect_tasks(TaskFolder *folder, const char *directory, bool tagged_only, std::vector<OutsideTask> *tasks);

// Why adding tasks failed.
enum AddFailure {
  ADD_OK = 0,
  ADD_FOLDER_FULL = 1,   // the folder cannot hold that many more records
  ADD_NO_NUMBERS = 2,    // SYS.CFG could not hand out task numbers
  ADD_WRITE_FAILED = 3,  // a record, the lists, the header, a memo or TASKIDS.CFG could not be written
  ADD_SAME_TASK = 5,     // two entries name one task of the folder (by its two ids)
};

// What an import did, or on ADD_FOLDER_FULL what would not fit.
struct ImportCounts {
  long added = 0, changed = 0, unchanged = 0;
  long room = 0;    // how many more tasks the folder can hold
  long wanted = 0;  // how many the entries would add
  std::string first_place, second_place;  // on ADD_SAME_TASK: the two entries
};

// Takes `tasks` into the open folder. An entry whose id names a task of the
// folder (the id it arrived with, or its own uuid; `ids` may be null: then
// nothing matches) changes that task: its fields and memo, keeping its
// number and flags. Every other entry becomes a new task: the next task
// number, TASK_TAGGED and TASK_NEW (as a task that arrives by transfer), a
// record, its memo file, and its outside id in TASKIDS.CFG. Then the seven
// lists are rebuilt once and the header written. Numbers are taken before
// anything is written, so a counter that fails changes nothing. The changes
// are one folder transaction: a failed write, or a program stopped at any
// moment, leaves the folder as it was (at worst a new memo file that no task
// names). ADD_OK or why not.
AddFailure add_outside_tasks(TaskFolder *folder, const char *directory, std::vector<OutsideTask> *tasks,
                             TaskIds *ids = nullptr, ImportCounts *counts = nullptr);
