// A folder transaction holds its folder from the beginning to the commit:
// every other program that comes meanwhile is refused as "in use", and what
// the transaction did is there afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "held_file.h"
#include "platform/clock.h"

#include "tasks/folder_transaction.h"
#include "test_support.h"
#include "transfer_fixture.h"

namespace {

class FolderTransactionTest : public TransferTest {
 protected:
  // Runs the line-mode shell of the real program on `input`; its output.
  std::string line_mode(const std::string &input) {
    write_file_bytes(path("input"), std::vector<unsigned char>(input.begin(), input.end()));
    std::string out;
    run_command(built_program("worklark") + " '-d" + dir + "' -u < '" + dir + "/input'", &out);
    return out;
  }
  std::string check() {
    std::string out;
    run_command(built_program("worklark-check") + " -D '" + dir + "'", &out);
    return out;
  }
};

TEST_F(FolderTransactionTest, OtherProgramsAreRefusedUntilTheCommitAndTheChangeStands) {
  add("one");
  uint32_t number = tasks()[0].number;
  FolderTransaction transaction;
  ASSERT_EQ(folder_transaction_begin(&transaction, &folder, dir.c_str()), 0);
  add("two");  // inside the transaction, on the copy

  std::string shell = line_mode("folder a\nset " + std::to_string(number) + " 5\n");
  EXPECT_NE(shell.find("Is In Use By Another Copy"), std::string::npos) << shell;
  std::string json = "[{\"description\":\"imported\"}]";
  write_file_bytes(path("tasks.json"), std::vector<unsigned char>(json.begin(), json.end()));
  std::string imported;
  int status = run_command(built_program("worklark-import") + " -D '" + dir + "' A '" + dir + "/tasks.json' 2>&1",
                           &imported);
  EXPECT_NE(status, 0) << imported;
  EXPECT_NE(imported.find("in use"), std::string::npos) << imported;
  std::string checked = check();
  EXPECT_NE(checked.find("A.TSK: in use"), std::string::npos) << checked;

  ASSERT_EQ(folder_transaction_commit(&transaction, &folder), 0);
  ASSERT_NE(folder.file, nullptr);
  // Still held after the commit: the handle goes on with the renamed copy.
  shell = line_mode("folder a\n");
  EXPECT_NE(shell.find("Is In Use By Another Copy"), std::string::npos) << shell;
  std::vector<SeenTask> seen = tasks();
  ASSERT_EQ(seen.size(), 2u);
  TaskRecord task;
  ASSERT_NE(read_task(&folder, 1, &task), -1);
  EXPECT_EQ(static_cast<uint32_t>(task.task_number), number);
  EXPECT_STREQ(task.hours_worked, "       ");  // the shell's update was refused, not lost
  expect_sound("A");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(FolderTransactionTest, AnAbortGivesTheFolderBackHeldAndAsItWas) {
  add("one");
  ASSERT_EQ(task_folder_flush(&folder), 0);
  std::vector<unsigned char> before = read_file_bytes(path("A.TSK"));
  FolderTransaction transaction;
  ASSERT_EQ(folder_transaction_begin(&transaction, &folder, dir.c_str()), 0);
  add("two");
  folder_transaction_abort(&transaction, &folder);
  ASSERT_NE(folder.file, nullptr);
  EXPECT_EQ(folder.header.task_count, 1);
  EXPECT_EQ(tasks().size(), 1u);
  std::string shell = line_mode("folder a\n");
  EXPECT_NE(shell.find("Is In Use By Another Copy"), std::string::npos) << shell;
  task_folder_close(&folder);
  EXPECT_EQ(read_file_bytes(path("A.TSK")), before);
  EXPECT_TRUE(leftovers().empty());
  open("A");
}

// A reopen that meets a program reading the folder for a moment waits for
// it instead of failing (the full screen would end).
TEST_F(FolderTransactionTest, AReopenWaitsForAShortLivedReader) {
  task_folder_close(&folder);
  bool was_virtual = clock_is_virtual();
  clock_use_virtual(false);  // the wait is a real one, for a real other process
  {
    HeldFile reader(dir, "A.TSK");
    ASSERT_TRUE(reader.holding);
    EXPECT_EQ(task_folder_reopen(&folder, dir.c_str(), "A", 0), -1);
    EXPECT_EQ(folder.open_failure, OPEN_FAILED_HELD);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reader.let_go();
    });
    EXPECT_EQ(task_folder_reopen(&folder, dir.c_str(), "A", 3000), 0);
    release.join();
  }
  clock_use_virtual(was_virtual);
  EXPECT_NE(folder.file, nullptr);
}

// The next open of a folder removes the scratch copies a stopped program
// left of it, but not one that a running program is still writing.
TEST_F(FolderTransactionTest, OpeningAFolderRemovesItsStaleScratchCopies) {
  task_folder_close(&folder);
  for (const char *name : {"A.TT$", "A.CP$", "A.DM$", "A.TS$", "A.EX$", "AAA00001.MM$", "AAB00001.MM$"})
    write_file_bytes(path(name), {1, 2, 3});
  HeldFile exporting(dir, "A.EX$");
  ASSERT_TRUE(exporting.holding);
  open("A");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"A.EX$", "AAB00001.MM$"}));  // B's memo is not A's
}

}  // namespace
