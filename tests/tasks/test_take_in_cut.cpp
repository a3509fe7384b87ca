// Taking a NAME.CPY in, cut at any moment (a child process ended before its
// n-th change of a file, for every n), brings each waiting task in exactly
// once at the next open and take-in: none lost, none twice. An open alone
// (the line-mode shell's, a check's repair) already leaves each task in the
// folder or in NAME.CPY, never in both.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "tasks/take_in_record.h"
#include "tasks/transfer_tagged.h"
#include "transfer_fixture.h"

namespace {

class TakeInCut : public TransferTest {
 protected:
  // Takes B.CPY in in a child that ends before its n-th change; its exit
  // status. B is closed here.
  int take_in_in_child(int n) {
    task_folder_close(&folder);
    pid_t child = fork();
    if (child == 0) {
      TaskFolder target;
      task_folder_init(&target);
      if (task_folder_open(&target, dir.c_str(), "B") != 0) _exit(2);
      fault_stop_at_nth_change(n);
      TransferOutcome outcome;
      _exit(take_in_transfers(&target, dir.c_str(), nullptr, nullptr, &outcome) == TRANSFER_OK ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Description -> how many tasks of the open folder bear it.
  std::map<std::string, int> counted() {
    std::map<std::string, int> seen;
    for (const SeenTask &task : tasks()) ++seen[task.description];
    return seen;
  }
  // The same, with the entries still waiting in the folder's NAME.CPY.
  std::map<std::string, int> counted_with_waiting() {
    std::map<std::string, int> seen = counted();
    std::vector<unsigned char> bytes = read_file_bytes(path(std::string(folder.name) + ".CPY"));
    for (size_t at = 0; at + sizeof(TransferEntryHead) <= bytes.size();) {
      TransferEntryHead head;
      memcpy(&head, bytes.data() + at, sizeof head);
      at += sizeof head;
      if (head.task.memo_mark != ' ' && at + 2 <= bytes.size()) at += 2 + (bytes[at] | (bytes[at + 1] << 8));
      std::string text(head.task.description, sizeof head.task.description - 1);
      ++seen[text.erase(text.find_last_not_of(' ') + 1)];
    }
    return seen;
  }
  // Adds the tasks "one" (with a memo) and "two" to A, copies them to B and
  // gives B a task "own"; B is open.
  void wait_two_copies_in_b() {
    add("one", "1", true, "memo one");
    add("two", "2");
    TransferOutcome copied;
    ASSERT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_COPY, &copied), TRANSFER_OK);
    open("B");
    add("own", "3", false);
  }
  // What B holds, with the copies of A's tasks, once the take-in is whole.
  const std::map<std::string, int> expected = {{"one", 1}, {"own", 1}, {"two", 1}};
  // Cuts B's take-in at its n-th change for every n until one runs to its
  // end, and has `after(n)` look at what each left (B is closed).
  template <typename After>
  void for_each_cut(After after) {
    int cuts = 0;
    for (int n = 1; n < 200; ++n) {
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(wait_two_copies_in_b());
      int status = take_in_in_child(n);
      ASSERT_TRUE(status == FAULT_STOP_STATUS || status == 0) << "n=" << n << " status " << status;
      after(n);
      if (status == 0) break;
      ++cuts;
    }
    EXPECT_GT(cuts, 3);
  }
  // Cuts B's take-in at its n-th change, for n = 1, 2 ... until the cut
  // leaves the tasks in B and in B.CPY with its record; B is closed.
  void leave_take_in_cut_after_its_change() {
    for (int n = 1; n < 200; ++n) {
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(wait_two_copies_in_b());
      ASSERT_EQ(take_in_in_child(n), FAULT_STOP_STATUS) << "n=" << n << ": no cut left the record";
      if (file_exists(path("B.TKI")) && file_exists(path("B.CPY")) && count_on_disk("B") == 3) return;
    }
    FAIL() << "no cut left the record";
  }
};

TEST_F(TakeInCut, ATakeInCutAtEveryChangeBringsEachTaskInOnce) {
  for_each_cut([this](int n) {
    open("B");
    TransferOutcome outcome;
    int result = take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome);
    EXPECT_TRUE(result == TRANSFER_OK || result == TRANSFER_NO_FILE) << "n=" << n << " result " << result;
    EXPECT_EQ(counted(), expected) << "n=" << n;
    EXPECT_FALSE(file_exists(path("B.CPY"))) << "n=" << n;
    EXPECT_FALSE(file_exists(path("B.TKI"))) << "n=" << n;
    EXPECT_TRUE(leftovers().empty()) << "n=" << n << ": " << (leftovers().empty() ? "" : leftovers()[0]);
    expect_sound("B");
  });
}

// The open alone, as the line-mode shell and worklark-import make it, with no
// take-in after it.
TEST_F(TakeInCut, AnOpenAfterACutTakeInHoldsEachTaskOnceInTheFolderOrItsCopyFile) {
  for_each_cut([this](int n) {
    open("B");
    EXPECT_EQ(counted_with_waiting(), expected) << "n=" << n;
    EXPECT_FALSE(file_exists(path("B.TKI"))) << "n=" << n;
    expect_sound("B");
  });
}

// A copy into a folder whose take-in was cut after its change: the new
// entries must not bring the old ones in again.
TEST_F(TakeInCut, ACopyIntoAFolderWithACutTakeInAddsOnlyItsOwnTasks) {
  ASSERT_NO_FATAL_FAILURE(leave_take_in_cut_after_its_change());
  ASSERT_EQ(task_folder_create(dir.c_str(), "C", "AAC"), 0);
  open("C");
  add("late", "4");
  TransferOutcome copied;
  ASSERT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_COPY, &copied), TRANSFER_OK);
  open("B");
  TransferOutcome outcome;
  EXPECT_EQ(take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome), TRANSFER_OK);
  EXPECT_EQ(counted(), (std::map<std::string, int>{{"late", 1}, {"one", 1}, {"own", 1}, {"two", 1}}));
  EXPECT_FALSE(file_exists(path("B.CPY")));
}

// worklark-check reports a take-in cut short; --repair settles it.
TEST_F(TakeInCut, TheCheckReportsACutTakeInAndRepairSettlesIt) {
  ASSERT_NO_FATAL_FAILURE(leave_take_in_cut_after_its_change());
  std::string out;
  run_command(built_program("worklark-check") + " -D '" + dir + "'", &out);
  EXPECT_NE(out.find("B.TKI: a take-in of B.CPY was cut short after its tasks arrived"), std::string::npos) << out;
  EXPECT_TRUE(file_exists(path("B.TKI")));
  EXPECT_TRUE(file_exists(path("B.CPY")));
  run_command(built_program("worklark-check") + " -D '" + dir + "' --repair", &out);
  EXPECT_NE(out.find("B.TKI: a take-in of B.CPY was cut short after its tasks arrived; settled"), std::string::npos)
      << out;
  EXPECT_FALSE(file_exists(path("B.TKI")));
  EXPECT_FALSE(file_exists(path("B.CPY")));
  open("B");
  EXPECT_EQ(counted(), expected);
}

}  // namespace
