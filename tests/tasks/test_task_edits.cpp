// The data tier's task changes: add, delete with memos only after the
// records, and a memo that cannot be deleted said, not dropped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "held_file.h"
#include "tasks/task_edits.h"
#include "transfer_fixture.h"

namespace {

class TaskEdits : public TransferTest {};

TEST_F(TaskEdits, AddLinksCountsAndWritesTheHeader) {
  TaskRecord task;
  init_header_record(&task);
  SET_FIELD(task, description, "added");
  task.task_number = 41;
  int record = task_add(&folder, &task);
  ASSERT_GT(record, 0);
  EXPECT_EQ(count_on_disk("A"), 1);
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks()[0].number, 41u);
  expect_sound("A");
}

TEST_F(TaskEdits, AnAddWhoseHeaderCannotBeWrittenIsTakenBackWhole) {
  add("one");
  ASSERT_EQ(task_folder_flush(&folder), 0);
  TaskRecord task;
  init_header_record(&task);
  task.task_number = 42;
  int record = task_allocate(&folder);
  ASSERT_GT(record, 0);
  fault_fail_nth_write(1);  // the header: its write goes to the file at once
  EXPECT_EQ(task_store_new(&folder, record, &task), TASK_EDIT_FAILED);
  fault_reset();
  EXPECT_EQ(folder.header.task_count, 1);
  EXPECT_EQ(tasks().size(), 1u);
  expect_sound("A");
}

TEST_F(TaskEdits, DeleteRemovesTheRecordsThenTheMemosAndSaysWhichStay) {
  int one = add("one", "1", true, "memo one");
  int two = add("two", "2", true, "memo two");
  add("three", "3", true, "memo three");
  std::vector<SeenTask> before = tasks();
  HeldFile reader(dir, (cp437_to_utf8(memo_file_name("AAA", before[1].number)) + "." + MEMO_EXTENSION).c_str());
  ASSERT_TRUE(reader.holding);
  int left = -1;
  EXPECT_EQ(task_delete(&folder, dir.c_str(), {one, two}, 0, &left), TASK_EDIT_MEMO_LEFT);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(count_on_disk("A"), 1);
  EXPECT_FALSE(file_exists(memo_path("AAA", before[0].number)));
  EXPECT_TRUE(file_exists(memo_path("AAA", before[1].number)));
  EXPECT_EQ(memo_text("AAA", before[2].number), "memo three");
  expect_sound("A");
}

TEST_F(TaskEdits, ADeleteThatCannotBeginChangesNothing) {
  int one = add("one", "1", true, "memo one");
  ASSERT_EQ(task_folder_flush(&folder), 0);
  std::vector<unsigned char> before = read_file_bytes(path("A.TSK"));
  fault_fail_nth_sync(1);  // the scratch copy's
  EXPECT_EQ(task_delete(&folder, dir.c_str(), {one}, 0, nullptr), TASK_EDIT_FAILED);
  fault_reset();
  EXPECT_EQ(tasks().size(), 1u);
  EXPECT_EQ(memo_text("AAA", tasks()[0].number), "memo one");
  task_folder_close(&folder);
  EXPECT_EQ(read_file_bytes(path("A.TSK")), before);
  EXPECT_TRUE(leftovers().empty());
  open("A");
}

// A deletion of the tagged tasks stopped at any moment (a child process ended
// before its n-th change of a file, for every n): every task is there with
// its memo, or all the doomed ones are gone; never a task without its memo.
TEST_F(TaskEdits, ADeletionCutAtEveryChangeLeavesNoTaskWithoutItsMemo) {
  int cuts = 0;
  for (int n = 1; n < 200; ++n) {
    TearDown();
    SetUp();
    std::vector<int> doomed;
    for (int i = 0; i < 6; ++i) {
      std::string memo = "memo " + std::to_string(i);
      int record = add(("task " + std::to_string(i)).c_str(), "1", i % 2 == 0, memo.c_str());
      if (i % 2 == 0) doomed.push_back(record);
    }
    ASSERT_EQ(task_folder_flush(&folder), 0);
    task_folder_close(&folder);
    pid_t child = fork();
    if (child == 0) {
      TaskFolder cut;
      task_folder_init(&cut);
      if (task_folder_open(&cut, dir.c_str(), "A") != 0) _exit(2);
      fault_stop_at_nth_change(n);
      _exit(task_delete(&cut, dir.c_str(), doomed, 0, nullptr) == TASK_EDIT_OK ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "n=" << n;
    int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == FAULT_STOP_STATUS) << "n=" << n << " exit " << code;
    open("A");
    std::vector<SeenTask> left = tasks();
    EXPECT_TRUE(left.size() == 6 || left.size() == 3) << "n=" << n << ": " << left.size() << " tasks";
    for (const SeenTask &task : left)
      EXPECT_EQ(memo_text("AAA", task.number), "memo " + task.description.substr(5)) << "n=" << n;
    EXPECT_TRUE(leftovers().empty()) << "n=" << n;
    expect_sound("A");
    if (code == 0) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 3);
}

}  // namespace
