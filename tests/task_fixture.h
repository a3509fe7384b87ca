// Adding a task to an open folder the way the task form stores one: a new
// record, linked into all seven lists, counted in the folder header.
#pragma once
#include <gtest/gtest.h>

#include "tasks/task_folder.h"

// Call inside ASSERT_NO_FATAL_FAILURE.
inline void store_new_task(TaskFolder *folder, TaskRecord *task) {
  int record = record_file_allocate(folder->file);
  ASSERT_GT(record, 0);
  ASSERT_GE(record_file_write(folder->file, static_cast<uint16_t>(record), task, RECORD_IN_USE), 0);
  ASSERT_EQ(task_link_all(folder, record, task), 0);
  ++folder->header.task_count;
}
