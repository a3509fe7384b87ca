// The tasks of a folder as the open formats see them: every live task with
// its memo, read in task-number order; and the adding of outside tasks as
// new tasks of a folder.
#pragma once
#include <string>
#include <vector>

#include "tasks/task_folder.h"

struct OutsideTask {
  TaskRecord task;
  std::string memo;  // the memo file's CP437 bytes ("" when none)
};

// What an export writes: the tasks, the folder code that names them, and
// the day (MMDDYY) and UTC time of the export.
struct ExportSet {
  std::vector<OutsideTask> tasks;
  char folder_code[4];
  char today[7];
  long long now;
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
  ADD_WRITE_FAILED = 3,  // a record, the lists, the header or a memo could not be written
  ADD_LEFT_DAMAGED = 4,  // as 3, and the folder could not be put back as it was
};

// Adds `tasks` to the open folder as new tasks: each gets the next task
// number, TASK_TAGGED and TASK_NEW (as a task that arrives by transfer), a
// record, its memo file; then the seven lists are rebuilt once and the
// header written. Numbers are taken before anything is written, so a
// counter that fails adds nothing. On a failed write the records added so
// far are freed again and the lists rebuilt, so the folder keeps the tasks
// it had (ADD_LEFT_DAMAGED when even that failed). ADD_OK or why not.
AddFailure add_outside_tasks(TaskFolder *folder, const char *directory, std::vector<OutsideTask> *tasks);
