// Shared set-up of the transfer tests: a data directory with its
// configuration files and folders A (code AAA) and B (code AAB) built by the
// program's own functions, tasks added as the task form adds them, and a look
// at what a folder holds.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "data_dir_fixture.h"
#include "platform/cp437.h"
#include "store/file_names.h"
#include "tasks/folder_check.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_file.h"
#include "test_support.h"

inline void set_field(char *field, size_t width, const char *text) {
  memset(field, ' ', width - 1);
  memcpy(field, text, std::min(strlen(text), width - 1));
  field[width - 1] = '\0';
}
#define SET_FIELD(task, field, text) set_field((task).field, sizeof(task).field, text)

// What a live task of a folder looks like from outside.
struct SeenTask {
  uint32_t number;
  int flags;
  std::string description;
  char memo_mark;
};

class TransferTest : public DataDirTest {
 protected:
  ConfigRecord config{};  // TSK.CFG as the test loads it
  TaskFolder folder;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    task_folder_init(&folder);
    load_configuration(data_directory, &config);
    ASSERT_EQ(task_folder_create(dir.c_str(), "A", "AAA"), 0);
    ASSERT_EQ(task_folder_create(dir.c_str(), "B", "AAB"), 0);
    open("A");
  }
  void TearDown() override {
    task_folder_close(&folder);
    DataDirTest::TearDown();
  }

  void open(const char *name) { ASSERT_EQ(task_folder_open(&folder, dir.c_str(), name), 0); }

  // Adds a task as the task form does; returns its record.
  int add(const char *description, const char *priority = "1", bool tagged = true, const char *memo = nullptr) {
    TaskRecord task;
    init_header_record(&task);
    SET_FIELD(task, description, description);
    SET_FIELD(task, priority, priority);
    task.task_number = next_task_number(data_directory, +1);
    task.flags = tagged ? TASK_TAGGED : 0;
    if (memo) {
      task.memo_mark = '+';
      std::string name = cp437_to_utf8(task_memo_name(&folder, &task)) + "." + MEMO_EXTENSION;
      write_file_bytes(path(name), std::vector<unsigned char>(memo, memo + strlen(memo)));
    }
    int record = record_file_allocate(folder.file);
    EXPECT_GT(record, 0);
    EXPECT_NE(write_task(&folder, record, &task), -1);
    EXPECT_EQ(task_link_all(&folder, record, &task), 0);
    ++folder.header.task_count;
    EXPECT_EQ(task_folder_write_header(&folder), 0);
    return record;
  }

  // Every live task of the open folder by record, in Priority order.
  std::vector<SeenTask> tasks() {
    std::vector<SeenTask> seen;
    TaskRecord task;
    EXPECT_NE(read_task(&folder, 0, &task), -1);
    int at = task.next_link[SORT_PRIORITY];
    while (at > 0 && read_task(&folder, at, &task) != -1) {
      std::string text(task.description);
      text.erase(text.find_last_not_of(' ') + 1);
      seen.push_back({task.task_number, task.flags, text, task.memo_mark});
      at = task.next_link[SORT_PRIORITY];
    }
    return seen;
  }

  std::string memo_path(const char *code, uint32_t number) {
    return path(cp437_to_utf8(memo_file_name(code, number)) + "." + MEMO_EXTENSION);
  }
  std::string memo_text(const char *code, uint32_t number) {
    std::vector<unsigned char> bytes = read_file_bytes(memo_path(code, number));
    return std::string(bytes.begin(), bytes.end());
  }

  // The open folder is closed, checked (lists, count) and opened again.
  void expect_sound(const char *name) {
    std::string open_name = folder.name;
    task_folder_close(&folder);
    FolderCheck check;
    EXPECT_EQ(check_folder_file(dir.c_str(), (std::string(name) + ".TSK").c_str(), &check), CHECK_SOUND)
        << check.message;
    EXPECT_EQ(check.task_count, check.live_tasks);
    open(open_name.c_str());
  }

  // The task count as the file on disk says it.
  int count_on_disk(const char *name) {
    std::vector<unsigned char> bytes = read_file_bytes(path(std::string(name) + ".TSK"));
    return bytes.size() < 4 ? -1 : static_cast<int16_t>(bytes[2] | (bytes[3] << 8));
  }

  // Names of every file in the data directory other than the folders' and
  // configuration files (scratch files a transfer must not leave behind).
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const std::string &name : find_files(dir.c_str(), "*.*$")) names.push_back(name);
    return names;
  }
};
