// A move cut short at any moment (a child process ended before its n-th
// change of a file, for every n) is whole or not at all once either folder
// is opened again: no task in both folders, none lost, no memo lost, no
// scratch copy left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "held_file.h"
#include "tasks/move_intent.h"
#include "tasks/transfer_tagged.h"
#include "transfer_fixture.h"

namespace {

class MoveCut : public TransferTest {
 protected:
  // Task number -> memo text ("" without) of every task of the open folder.
  std::map<uint32_t, std::string> contents(const char *code) {
    std::map<uint32_t, std::string> seen;
    for (const SeenTask &task : tasks()) {
      EXPECT_EQ(seen.count(task.number), 0u) << "task " << task.number << " twice in one folder";
      seen[task.number] = task.memo_mark == ' ' ? "" : memo_text(code, task.number);
    }
    return seen;
  }
  // Runs the move of A's tagged tasks to B in a child that ends before its
  // n-th change; its exit status.
  int move_in_child(int n, const char *target = "B") {
    task_folder_close(&folder);
    pid_t child = fork();
    if (child == 0) {
      TaskFolder source;
      task_folder_init(&source);
      if (task_folder_open(&source, dir.c_str(), "A") != 0) _exit(2);
      fault_stop_at_nth_change(n);
      TransferOutcome outcome;
      _exit(transfer_tagged(&source, dir.c_str(), target, TRANSFER_MOVE, &outcome) == TRANSFER_OK ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What a move of A's two tagged tasks ("one" with a memo, "two") to B
  // leaves when it is stopped once B.CPY holds them; A is closed. Call
  // inside ASSERT_NO_FATAL_FAILURE.
  void leave_move_cut_after_the_copy_file(std::vector<uint32_t> *numbers) {
    add("one", "1", true, "memo one");
    add("two", "2");
    add("stays", "3", false);
    for (const SeenTask &task : tasks())
      if (task.flags & TASK_TAGGED) numbers->push_back(task.number);
    ASSERT_EQ(move_intent_write(dir.c_str(), "A", "B", -1, *numbers), 0);
    TransferOutcome written;
    ASSERT_EQ(write_transfer_file(&folder, dir.c_str(), "B", COPY_EXTENSION, true, TRANSFER_MOVE, nullptr, &written),
              TRANSFER_OK);
    task_folder_close(&folder);
  }
  void open_b_and_take_in() {
    open("B");
    TransferOutcome outcome;
    int result = take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome);
    EXPECT_TRUE(result == TRANSFER_OK || result == TRANSFER_NO_FILE) << result;
  }
};

TEST_F(MoveCut, AMoveCutAtEveryChangeIsWholeOrNothingAtTheNextOpenOfEitherFolder) {
  int cuts = 0;
  for (int n = 1; n < 400; ++n) {
    TearDown();
    SetUp();
    // B already waits for a copied task, so the move's entries do not begin
    // at the start of B.CPY.
    add("earlier", "5", true, "memo earlier");
    TransferOutcome copied;
    ASSERT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_COPY, &copied), TRANSFER_OK);
    int earlier = 1;
    TaskRecord untag;
    ASSERT_NE(read_task(&folder, earlier, &untag), -1);
    untag.flags = 0;
    ASSERT_NE(write_task(&folder, earlier, &untag), -1);
    add("one", "1", true, "memo one");
    add("two", "2", true, "memo two");
    add("three", "3");
    add("stays", "4", false, "memo stays");
    std::map<uint32_t, std::string> before = contents("AAA");
    ASSERT_EQ(task_folder_flush(&folder), 0);

    int status = move_in_child(n);
    ASSERT_TRUE(status == FAULT_STOP_STATUS || status == 0) << "n=" << n << " status " << status;

    std::map<uint32_t, std::string> in_a, in_b;
    if (n % 2) {
      open("A");
      in_a = contents("AAA");
      open_b_and_take_in();
      in_b = contents("AAB");
    } else {
      open_b_and_take_in();
      in_b = contents("AAB");
      open("A");
      in_a = contents("AAA");
    }
    // Every task once, with its memo, in one folder or the other; the three
    // moved ones together.
    std::map<uint32_t, std::string> all = in_a;
    int moved_in_b = 0;
    for (const auto &[number, memo] : in_b) {
      if (before.count(number) && before.at(number) != "memo earlier") {
        EXPECT_EQ(all.count(number), 0u) << "n=" << n << ": task " << number << " in both folders";
        all[number] = memo;
        ++moved_in_b;
      }
    }
    for (const auto &[number, memo] : before)
      if (memo != "memo earlier") {
        ASSERT_EQ(all.count(number), 1u) << "n=" << n << ": task " << number << " lost";
        EXPECT_EQ(all[number], memo) << "n=" << n << ": memo of " << number;
      }
    EXPECT_TRUE(moved_in_b == 0 || moved_in_b == 3) << "n=" << n << ": " << moved_in_b << " of 3 moved";
    EXPECT_EQ(in_b.size(), static_cast<size_t>(moved_in_b + 1)) << "n=" << n;  // and the earlier copy
    EXPECT_FALSE(file_exists(path("A.MOV"))) << "n=" << n;
    EXPECT_TRUE(leftovers().empty()) << "n=" << n << ": " << (leftovers().empty() ? "" : leftovers()[0]);
    expect_sound("A");
    if (status == 0) {
      EXPECT_EQ(moved_in_b, 3);
      break;
    }
    ++cuts;
  }
  EXPECT_GT(cuts, 10);
}

// A move into the open folder itself, cut at every change: at the next open
// and take-in every task is there once, with its number and its memo.
TEST_F(MoveCut, AMoveIntoTheOpenFolderCutAtEveryChangeKeepsEveryTaskOnce) {
  int cuts = 0;
  for (int n = 1; n < 400; ++n) {
    TearDown();
    SetUp();
    add("one", "1", true, "memo one");
    add("two", "2", true, "memo two");
    add("stays", "4", false, "memo stays");
    std::map<uint32_t, std::string> before = contents("AAA");
    ASSERT_EQ(task_folder_flush(&folder), 0);
    int status = move_in_child(n, "A");
    ASSERT_TRUE(status == FAULT_STOP_STATUS || status == 0) << "n=" << n << " status " << status;
    open("A");
    TransferOutcome outcome;
    int taken = take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome);
    EXPECT_TRUE(taken == TRANSFER_OK || taken == TRANSFER_NO_FILE) << "n=" << n << " " << taken;
    EXPECT_EQ(contents("AAA"), before) << "n=" << n;
    EXPECT_FALSE(file_exists(path("A.MOV"))) << "n=" << n;
    EXPECT_TRUE(leftovers().empty()) << "n=" << n;
    expect_sound("A");
    if (status == 0) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 5);
}

// The state a move leaves when it is stopped after B.CPY got the entries:
// while another program holds the source, B does not take them in (they
// would be in both folders); once it is free, B's take-in finishes the move.
TEST_F(MoveCut, TasksOfAMoveWaitWhileItsSourceIsHeldElsewhere) {
  std::vector<uint32_t> numbers;
  ASSERT_NO_FATAL_FAILURE(leave_move_cut_after_the_copy_file(&numbers));
  {
    HeldFile other(dir, "A.TSK");
    ASSERT_TRUE(other.holding);
    open("B");
    TransferOutcome outcome;
    EXPECT_EQ(take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome), TRANSFER_MOVE_PENDING);
    EXPECT_TRUE(tasks().empty());
    EXPECT_TRUE(file_exists(path("B.CPY")));
  }
  TransferOutcome outcome;
  EXPECT_EQ(take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome), TRANSFER_OK);
  EXPECT_EQ(tasks().size(), 2u);
  EXPECT_EQ(memo_text("AAB", numbers[0]), "memo one");
  EXPECT_FALSE(file_exists(path("A.MOV")));
  open("A");
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks()[0].description, "stays");
}

// A new move from a folder first settles the one recorded before; while
// that cannot be done, the new move is refused and its record kept.
TEST_F(MoveCut, AMoveSettlesTheRecordedOneFirstAndIsRefusedWhileItCannot) {
  std::vector<uint32_t> numbers;
  ASSERT_NO_FATAL_FAILURE(leave_move_cut_after_the_copy_file(&numbers));
  TransferOutcome outcome;
  {
    // B.CPY cannot be read while another program holds it: nothing settles.
    HeldFile reader(dir, "B.CPY");
    ASSERT_TRUE(reader.holding);
    open("A");
    EXPECT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_MOVE, &outcome), TRANSFER_MOVE_PENDING);
    EXPECT_TRUE(file_exists(path("A.MOV")));
    EXPECT_EQ(tasks().size(), 3u);
  }
  EXPECT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_MOVE, &outcome), TRANSFER_OK);
  EXPECT_FALSE(file_exists(path("A.MOV")));
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks()[0].description, "stays");
}

// worklark-check reports a move cut short; --repair has it finished.
TEST_F(MoveCut, TheCheckReportsAMoveCutShortAndRepairFinishesIt) {
  std::vector<uint32_t> numbers;
  ASSERT_NO_FATAL_FAILURE(leave_move_cut_after_the_copy_file(&numbers));
  std::string out;
  run_command(built_program("worklark-check") + " -D '" + dir + "'", &out);
  EXPECT_NE(out.find("A.MOV: a move of 2 tasks from A to B is not finished; the next open"), std::string::npos)
      << out;
  EXPECT_TRUE(file_exists(path("A.MOV")));
  run_command(built_program("worklark-check") + " -D '" + dir + "' --repair", &out);
  EXPECT_NE(out.find("A.MOV: a move of 2 tasks from A to B is not finished; finished"), std::string::npos) << out;
  EXPECT_FALSE(file_exists(path("A.MOV")));
  open("A");
  EXPECT_EQ(tasks().size(), 1u);
}

}  // namespace
