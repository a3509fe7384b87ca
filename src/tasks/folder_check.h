// Integrity check of task folder files and of the two configuration files,
// and the repair of a folder's lists, for the worklark-check tool.
#pragma once

constexpr int CHECK_MESSAGE_SIZE = 160;

enum CheckOutcome {
  CHECK_SOUND = 0,       // nothing wrong
  CHECK_DAMAGED = 1,     // a fault was found (message says which, first one only)
  CHECK_UNREADABLE = 2,  // the file could not be opened or read (message says why)
};

struct FolderCheck {
  CheckOutcome outcome;
  int live_tasks;                    // records >= 1 with the in-use bit
  int task_count;                    // as the folder header says
  int length_fault;                  // the file length is not header + whole pages
  int half_made;                     // shorter than its first page (a creation cut short)
  char message[CHECK_MESSAGE_SIZE];  // empty when sound
};

// Checks `file_name` (e.g. "INBASKET.TSK") in `directory` without changing
// it. The file is opened read-only but exclusive, so a folder that another
// program holds is reported as in use.
CheckOutcome check_folder_file(const char *directory, const char *file_name, FolderCheck *result);

// Rebuilds the lists and the task count of `file_name` (opened exclusively),
// then checks it again into `result`. A folder whose length is not the header
// plus whole pages is left alone. Returns the outcome of the final check.
CheckOutcome repair_folder_file(const char *directory, const char *file_name, FolderCheck *result);

// Sets a half-made folder aside under a new name (NAME.BAD, else NAME.B01 to
// NAME.B99), never deleting it, so that the folder name is free again and
// the bytes stay for inspection. CHECK_SOUND with "set aside as NAME.BAD" in
// `result`'s message, or CHECK_UNREADABLE with the reason.
CheckOutcome set_aside_folder_file(const char *directory, const char *file_name, FolderCheck *result);

// Checks that `file_name` exists with `expected_size` bytes; the message says
// "ok", "missing", "size N, expected M" or "in use by another program".
CheckOutcome check_config_file_size(const char *directory, const char *file_name, long expected_size, char *message,
                                    int message_size);
