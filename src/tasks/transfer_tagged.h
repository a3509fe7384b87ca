// Copying and moving tagged tasks to another folder through its NAME.CPY,
// and taking a folder's NAME.CPY in when the folder is opened. Two folders
// are never open at once: the target takes the tasks in when it is next
// opened, at once when it is the open folder.
#pragma once
#include <vector>

#include "tasks/transfer_file.h"

// Appends every tagged task of the open folder `folder` to target's NAME.CPY
// as entries of `kind` (TRANSFER_COPY or TRANSFER_MOVE). A move then removes
// the tasks from `folder` (and their memo files); when the file or the
// removal fails, both folders stay as they were (TRANSFER_NOT_UNDONE when
// a write of taking it back failed too). When `target` is the open
// folder itself its transfer file is taken in at once, and a move's source
// tasks go in the same change as their copies arrive. outcome->tasks is the
// number of tasks transferred (of those that arrived, when taking the open
// folder's file in stopped early). A move records what it does first (see
// move_intent.h); TRANSFER_MOVE_PENDING when an earlier move of the folder
// could not be settled, nothing done. A TransferResult.
int transfer_tagged(TaskFolder *folder, const char *directory, const char *target, uint16_t kind,
                    TransferOutcome *outcome);

// Takes the open folder's NAME.CPY in and clears it. A file cut short or
// damaged gives its entries up to the damage and its rest is appended to
// NAME.DMG; a folder that fills up keeps the entries that did not fit in
// NAME.CPY for a later opening. TRANSFER_NO_FILE when there is none (nothing
// happens); else a TransferResult, with outcome->tasks the arrivals.
// `progress` may be null; `remove` as in TransferIntake.
int take_in_transfers(TaskFolder *folder, const char *directory, const TransferProgress *progress,
                      const std::vector<int> *remove, TransferOutcome *outcome);

// A move's removal of its source tasks: task_delete, with a memo longer
// than TRANSFER_MEMO_LIMIT kept (an entry carries only that much of it). A
// TransferResult.
int delete_task_records(TaskFolder *folder, const char *directory, const std::vector<int> &records);
