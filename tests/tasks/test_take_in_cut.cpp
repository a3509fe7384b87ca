// Taking a NAME.CPY in, cut at any moment (a child process ended before its
// n-th change of a file, for every n), brings each waiting task in exactly
// once at the next open and take-in: none lost, none twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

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
};

TEST_F(TakeInCut, ATakeInCutAtEveryChangeBringsEachTaskInOnce) {
  int cuts = 0;
  for (int n = 1; n < 200; ++n) {
    TearDown();
    SetUp();
    add("one", "1", true, "memo one");
    add("two", "2");
    TransferOutcome copied;
    ASSERT_EQ(transfer_tagged(&folder, dir.c_str(), "B", TRANSFER_COPY, &copied), TRANSFER_OK);
    open("B");
    add("own", "3", false);

    int status = take_in_in_child(n);
    ASSERT_TRUE(status == FAULT_STOP_STATUS || status == 0) << "n=" << n << " status " << status;

    open("B");
    TransferOutcome outcome;
    int result = take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, &outcome);
    EXPECT_TRUE(result == TRANSFER_OK || result == TRANSFER_NO_FILE) << "n=" << n << " result " << result;
    std::map<std::string, int> expected = {{"one", 1}, {"own", 1}, {"two", 1}};
    EXPECT_EQ(counted(), expected) << "n=" << n;
    EXPECT_FALSE(file_exists(path("B.CPY"))) << "n=" << n;
    EXPECT_FALSE(file_exists(path("B.TKI"))) << "n=" << n;
    EXPECT_TRUE(leftovers().empty()) << "n=" << n << ": " << (leftovers().empty() ? "" : leftovers()[0]);
    expect_sound("B");
    if (status == 0) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 3);
}

}  // namespace
