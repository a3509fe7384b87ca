// Copy and move of tagged tasks through the target's NAME.CPY, taking that
// file in, a move into the open folder, and failures in the middle.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "tasks/bulk_links.h"
#include "tasks/reindex.h"
#include "tasks/transfer_tagged.h"
#include "transfer_fixture.h"

namespace {

// A transfer has two halves: `transfer` sends the tagged tasks of the open folder towards a
// target, and `take_in` collects what waits for the folder open at that time. Between them a test
// calls open() to change sides. A test that needs only the result code leaves `outcome` out.
class TransferTagged : public TransferTest {
 protected:
  int transfer(const char *target, uint16_t kind, TransferOutcome *outcome = nullptr) {
    TransferOutcome ignored;
    return transfer_tagged(&folder, dir.c_str(), target, kind, outcome ? outcome : &ignored);
  }
  int take_in(TransferOutcome *outcome = nullptr) {
    TransferOutcome ignored;
    return take_in_transfers(&folder, dir.c_str(), nullptr, nullptr, outcome ? outcome : &ignored);
  }
  // Sorted, so two folders or two moments can be compared as sets of numbers, whatever order the
  // lists give.
  static std::vector<uint32_t> numbers(const std::vector<SeenTask> &seen) {
    std::vector<uint32_t> out;
    for (const SeenTask &task : seen) out.push_back(task.number);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TransferTagged, CopyOfThreeArrivesInBWithNewNumbersAndTheSourceKeepsThem) {
  add("one", "1", true, "memo one");
  add("two", "2");
  add("three", "3");
  add("stays", "4", false);
  // Noted before the transfer, to prove later that no arrival uses a number of the source.
  std::vector<uint32_t> source_numbers = numbers(tasks());
  TransferOutcome outcome;
  ASSERT_EQ(transfer("B", TRANSFER_COPY, &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 3);
  EXPECT_TRUE(file_exists(path("B.CPY")));
  std::vector<SeenTask> source = tasks();
  ASSERT_EQ(source.size(), 4u);
  for (const SeenTask &task : source)
    if (task.description != "stays") {
      // The source tasks stay tagged and gain the exported mark, but not TASK_NEW, which belongs
      // to the arrivals.
      EXPECT_EQ(task.flags, TASK_TAGGED | TASK_EXPORTED);
    }

  open("B");
  ASSERT_EQ(take_in(&outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 3);
  EXPECT_FALSE(file_exists(path("B.CPY")));
  std::vector<SeenTask> arrived = tasks();
  ASSERT_EQ(arrived.size(), 3u);
  for (const SeenTask &task : arrived) {
    // The exported mark does not travel with a copy, while a move keeps it.
    EXPECT_EQ(task.flags, TASK_TAGGED | TASK_NEW) << task.description;
    EXPECT_EQ(std::count(source_numbers.begin(), source_numbers.end(), task.number), 0);
    if (task.description == "one") {
      // The memo is stored under B's own code, AAB, and the arrival's new number.
      EXPECT_EQ(memo_text("AAB", task.number), "memo one");
    }
  }
  EXPECT_EQ(count_on_disk("B"), 3);
  expect_sound("B");
}

TEST_F(TransferTagged, MoveRemovesAtOnceAndArrivesWithOldNumbersAndMemos) {
  add("moving", "1", true, "travelling memo");
  add("stays", "2", false);
  std::vector<SeenTask> before = tasks();
  // Priority 1 sorts before 2, so the first task seen is the one about to move. Its number has to
  // be noted now, as the task will be gone from A.
  uint32_t moving = before[0].number;
  ASSERT_EQ(transfer("B", TRANSFER_MOVE), TRANSFER_OK);
  std::vector<SeenTask> left = tasks();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].description, "stays");
  // Until B takes them in, the moved tasks exist only in B.CPY: the source loses the task and its
  // memo file at once, without waiting for the target.
  EXPECT_EQ(count_on_disk("A"), 1);
  EXPECT_FALSE(file_exists(memo_path("AAA", moving)));
  expect_sound("A");

  open("B");
  ASSERT_EQ(take_in(), TRANSFER_OK);
  std::vector<SeenTask> arrived = tasks();
  ASSERT_EQ(arrived.size(), 1u);
  // The number is free in B, so the task keeps it, and its memo gets the same number under the
  // code AAB.
  EXPECT_EQ(arrived[0].number, moving);
  EXPECT_EQ(arrived[0].flags, TASK_TAGGED | TASK_NEW | TASK_EXPORTED);
  EXPECT_EQ(memo_text("AAB", moving), "travelling memo");
}

TEST_F(TransferTagged, MoveKeepsTheSourceMemoThatWasTooLongToTravelWhole) {
  // One character above the limit: the entry carries all but the last.
  std::string memo(TRANSFER_MEMO_LIMIT + 1, 'x');
  add("long memo", "1", true, memo.c_str());
  uint32_t number = tasks()[0].number;
  ASSERT_EQ(transfer("B", TRANSFER_MOVE), TRANSFER_OK);
  EXPECT_TRUE(tasks().empty());
  // The task has left A, yet its memo file remains, because it holds the only complete text. A
  // move may delete a source memo only when the whole of it travelled.
  EXPECT_EQ(memo_text("AAA", number), memo);
  open("B");
  ASSERT_EQ(take_in(), TRANSFER_OK);
  EXPECT_EQ(memo_text("AAB", number), memo.substr(0, TRANSFER_MEMO_LIMIT));
}

TEST_F(TransferTagged, TwoTransfersBeforeTheTargetOpensBothArrive) {
  int first = add("first");
  ASSERT_EQ(transfer("B", TRANSFER_COPY), TRANSFER_OK);
  TaskRecord task;
  ASSERT_NE(read_task(&folder, first, &task), -1);
  // Takes the tag off the first task, so the move that follows carries only "second". Otherwise
  // "first" would be sent twice.
  task.flags = 0;
  ASSERT_NE(write_task(&folder, first, &task), -1);
  add("second", "2");
  ASSERT_EQ(transfer("B", TRANSFER_MOVE), TRANSFER_OK);
  open("B");
  ASSERT_EQ(take_in(), TRANSFER_OK);
  std::vector<std::string> names;
  for (const SeenTask &seen : tasks()) names.push_back(seen.description);
  // The second transfer has to add to the waiting B.CPY and not replace it. A copy entry and a
  // move entry can then stand in the same file.
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TransferTagged, MoveIntoTheOpenFolderRemovesOnlyTheSourceTasks) {
  add("moved one", "1", true, "memo kept");
  add("untouched", "1", false, "own memo");
  add("moved two", "3");
  std::vector<SeenTask> before = tasks();
  // The lower case name must be recognised as the open folder A. The tasks are then taken in at
  // once, and no A.CPY is left waiting.
  ASSERT_EQ(transfer("a", TRANSFER_MOVE), TRANSFER_OK);
  EXPECT_FALSE(file_exists(path("A.CPY")));
  std::vector<SeenTask> after = tasks();
  ASSERT_EQ(after.size(), 3u);
  // The arrivals end up with the numbers of their sources, although those sources are in the same
  // folder when the move starts.
  EXPECT_EQ(numbers(after), numbers(before));
  EXPECT_EQ(count_on_disk("A"), 3);
  for (const SeenTask &task : after) {
    int expected = task.description == "untouched" ? 0 : TASK_TAGGED | TASK_NEW | TASK_EXPORTED;
    EXPECT_EQ(task.flags, expected) << task.description;
  }
  for (const SeenTask &task : before) {
    if (task.memo_mark == '+') {
      // Source and arrival share a number and so a memo file name. Removing the source must not
      // delete the file that the arrival now uses, nor touch the memo of the task that stayed.
      EXPECT_EQ(memo_text("AAA", task.number), task.description == "untouched" ? "own memo" : "memo kept");
    }
  }
  expect_sound("A");
}

TEST_F(TransferTagged, CopyIntoTheOpenFolderDuplicatesAtOnce) {
  add("one");
  ASSERT_EQ(transfer("A", TRANSFER_COPY), TRANSFER_OK);
  // The copy is in the list directly after the call, without a take_in.
  EXPECT_EQ(tasks().size(), 2u);
  EXPECT_EQ(count_on_disk("A"), 2);
  EXPECT_FALSE(file_exists(path("A.CPY")));
}

TEST_F(TransferTagged, TargetHeldByAnotherCopyIsRefusedAndNothingChanges) {
  add("one");
  int held = open_data_file(dir.c_str(), "B", "TSK", OPEN_READ);
  ASSERT_GE(held, 0);
  // Our own descriptor holds the lock as another process would.
  EXPECT_EQ(transfer("B", TRANSFER_MOVE), TRANSFER_TARGET_HELD);
  file_close(held);
  EXPECT_EQ(tasks().size(), 1u);
  // The exported mark is missing, so the refusal came before the source was changed at all.
  EXPECT_EQ(tasks()[0].flags, TASK_TAGGED);
  EXPECT_FALSE(file_exists(path("B.CPY")));
}

// A move with any write failing: either it completed (the tasks have left A
// and wait in B.CPY) or A holds its tasks unchanged and B.CPY is as before.
// Every write, sync or rename of a move failing in turn, the directory sync
// after a rename among them: the move is whole or leaves both folders as
// they were, never the tasks in both.
TEST_F(TransferTagged, MoveWithAnyWriteSyncOrRenameFailingCompletesOrChangesNothing) {
  add("one", "1", true, "memo one");
  add("two", "2");
  add("stays", "3", false);
  // Starting with a B.CPY that holds entries makes the undo harder: a failed move must bring the
  // file back to these bytes and cannot simply delete it.
  ASSERT_EQ(transfer("B", TRANSFER_COPY), TRANSFER_OK);  // B.CPY already holds entries
  std::vector<unsigned char> waiting = read_file_bytes(path("B.CPY"));
  task_folder_flush(&folder);
  std::vector<unsigned char> original = read_file_bytes(path("A.TSK"));
  // Read after the first copy, so these flags already include the exported mark that it set.
  std::vector<SeenTask> before = tasks();
  int failures = 0, completions = 0;
  struct Kind {
    const char *name;
    void (*fail)(int);
  };
  static const Kind kinds[] = {
      {"write", fault_fail_nth_write}, {"sync", fault_fail_nth_sync}, {"rename", fault_fail_nth_rename}};
  for (const Kind &kind : kinds)
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
    kind.fail(n);
    int result = transfer("B", TRANSFER_MOVE);
    // Switched off before the checks, which read files themselves and must not meet the fault.
    fault_reset();
    ASSERT_NE(folder.file, nullptr);
    if (result == TRANSFER_OK) {
      ++completions;
      EXPECT_EQ(tasks().size(), 1u);
      // The move adds the same two tasks that the copy wrote: 195 bytes with the memo of 8
      // characters and 185 without, so 380 bytes become 760.
      EXPECT_EQ(file_length(path("B.CPY")), static_cast<long>(waiting.size() * 2));
      task_folder_close(&folder);
      write_file_bytes(path("A.TSK"), original);
      write_file_bytes(path("B.CPY"), waiting);
      // A completed move deleted this memo, so it is written again with the folder file. Otherwise
      // the next round would send an entry without a memo and the sizes would no longer agree.
      write_file_bytes(memo_path("AAA", before[0].number), std::vector<unsigned char>{'m', 'e', 'm', 'o', ' ', 'o', 'n', 'e'});
      open("A");
      continue;
    }
    ++failures;
    std::vector<SeenTask> now = tasks();
    ASSERT_EQ(now.size(), before.size());
    for (size_t i = 0; i < now.size(); ++i) {
      // The lists must agree place by place, so a task that was removed and put back elsewhere
      // would also be noticed.
      EXPECT_EQ(now[i].number, before[i].number);
      EXPECT_EQ(now[i].flags, before[i].flags);
    }
    EXPECT_EQ(read_file_bytes(path("B.CPY")), waiting);
    EXPECT_EQ(memo_text("AAA", before[0].number), "memo one");
  }
  EXPECT_GT(completions, 0);
  // Without a least number of failures, faults that never strike would let the loop pass.
  EXPECT_GT(failures, 2);
  expect_sound("A");
}

// A move whose removal fails and that then cannot delete B.CPY or take the
// exported mark off says that it was not undone; every other failure leaves
// both folders as they were.
TEST_F(TransferTagged, AMoveThatCannotBeTakenBackSaysSo) {
  add("one", "1", true, "memo one");
  add("stays", "2", false);
  task_folder_flush(&folder);
  const std::vector<unsigned char> original = read_file_bytes(path("A.TSK"));
  const std::vector<SeenTask> before = tasks();
  int not_undone = 0;
  // Two faults are set for each attempt: the write stops the move and the delete gets in the way
  // of taking it back. Trying 30 writes with 3 deletes finds the pairs that hit both without
  // knowing the exact order of the operations.
  for (int n = 1; n <= 30; ++n)
    for (int d = 1; d <= 3; ++d) {
      SCOPED_TRACE("write " + std::to_string(n) + ", delete " + std::to_string(d));
      fault_fail_nth_write(n);
      fault_fail_nth_delete(d);
      int result = transfer("B", TRANSFER_MOVE);
      fault_reset();
      ASSERT_NE(folder.file, nullptr);
      if (result == TRANSFER_NOT_UNDONE) {
        // Either the entries wait in B.CPY or the source keeps its mark.
        ++not_undone;
        task_folder_flush(&folder);
        bool marked = false;
        for (const SeenTask &task : tasks()) marked = marked || (task.flags & TASK_EXPORTED);
        // The result must be earned: some trace of the move has to be left, either in the target's
        // file or as a mark on a source task. No copy was made before, so a mark can only come
        // from this attempt.
        EXPECT_TRUE(file_exists(path("B.CPY")) || marked);
      } else if (result != TRANSFER_OK) {
        EXPECT_FALSE(file_exists(path("B.CPY")));
        std::vector<SeenTask> now = tasks();
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].flags, before[i].flags);
      }
      // Everything is put back after each attempt, whatever its result, because even a reported
      // failure may have left traces that would change the next one.
      task_folder_close(&folder);
      write_file_bytes(path("A.TSK"), original);
      write_file_bytes(memo_path("AAA", before[0].number), std::vector<unsigned char>{'m', 'e', 'm', 'o'});
      if (file_exists(path("B.CPY"))) {
        // With B.CPY gone each attempt starts with no waiting file, so finding one afterwards says
        // something about that attempt alone.
        ASSERT_EQ(unlink(path("B.CPY").c_str()), 0);
      }
      open("A");
    }
  // Proves that some pair of faults reached the case; otherwise the branch above might never have
  // run.
  EXPECT_GT(not_undone, 0);
}

// Records 1 to `last` in use, linked by the fast rebuild.
void fill_to(TaskFolder *folder, int last) {
  // Every record is written without links, and one rebuild at the end links them all, which avoids
  // a list insert for each of more than thirty thousand tasks.
  TaskRecord task;
  init_header_record(&task);
  set_field(task.priority, sizeof task.priority, "5");
  for (int n = 1; n <= last; ++n) {
    // Record numbers must come out as 1, 2, 3 and so on, so the folder has to be empty when this
    // is called. An ASSERT here leaves only this function, which is why the caller wraps the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(record_file_allocate(folder->file), n);
    task.task_number = 1000000u + static_cast<uint32_t>(n);
    ASSERT_NE(write_task(folder, n, &task), -1);
  }
  ASSERT_EQ(rebuild_folder_lists(folder), last);
}

TEST_F(TransferTagged, TakingInStopsAtTheLastLinkableRecordAndKeepsTheRestWaiting) {
  add("one");
  add("two");
  add("three");
  ASSERT_EQ(transfer("B", TRANSFER_COPY), TRANSFER_OK);
  open("B");
  // One record is left below the last linkable one, 32767, while three entries wait.
  ASSERT_NO_FATAL_FAILURE(fill_to(&folder, 32766));
  TransferOutcome outcome;
  ASSERT_EQ(take_in(&outcome), TRANSFER_FOLDER_FULL);
  // A full folder is reported although one task arrived, so the count has to be read together with
  // the result.
  EXPECT_EQ(outcome.tasks, 1);
  EXPECT_EQ(count_on_disk("B"), 32767);
  // The entry that was taken in is removed from the file and the two others remain, 370 bytes.
  // Leaving it there would bring the same task in twice.
  EXPECT_EQ(file_length(path("B.CPY")), 2 * 185L);
  expect_sound("B");

  // Room made: the rest arrives at the next opening.
  std::vector<int> gone = {10, 11};
  // The tasks leave the lists before their records are freed, so no list leads to a free record.
  // The count in the header is then lowered here by the same two.
  ASSERT_EQ(task_unlink_many(&folder, gone), 0);
  for (int r : gone) ASSERT_EQ(record_file_delete(folder.file, static_cast<uint16_t>(r)), 1);
  folder.header.task_count = static_cast<int16_t>(folder.header.task_count - 2);
  ASSERT_EQ(take_in(&outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 2);
  EXPECT_FALSE(file_exists(path("B.CPY")));
  expect_sound("B");
}

TEST_F(TransferTagged, DamagedCopyFileGivesItsWholeEntriesAndSetsTheRestAside) {
  add("one");
  add("two", "2");
  ASSERT_EQ(transfer("B", TRANSFER_COPY), TRANSFER_OK);
  std::vector<unsigned char> bytes = read_file_bytes(path("B.CPY"));
  // Keeps the first entry of 185 bytes and 50 bytes of the second.
  bytes.resize(185 + 50);
  write_file_bytes(path("B.CPY"), bytes);
  open("B");
  TransferOutcome outcome;
  ASSERT_EQ(take_in(&outcome), TRANSFER_DAMAGED);
  EXPECT_EQ(outcome.tasks, 1);
  EXPECT_FALSE(file_exists(path("B.CPY")));
  // Only the unread remainder is set aside, 235 less 185 bytes. With B.CPY gone, the next opening
  // finds nothing to take in and does not report the damage again.
  EXPECT_EQ(file_length(path("B.DMG")), 50);
  EXPECT_EQ(take_in(), TRANSFER_NO_FILE);
}

TEST_F(TransferTagged, ManyLinkedAtOnceGiveTheListsOfOneByOneInserts) {
  const char *priorities[] = {"1", "2", " ", "1", "3"};
  const char *dates[] = {"010526", "      ", "123125", "010526"};
  // The fields repeat in cycles of 5, 4, 3 and 7, so many tasks tie on a key. Tasks 0 and 3 agree
  // in priority, deadline and person and differ only in their number. Ties are where a batch could
  // order tasks differently from single inserts.
  auto make = [&](int i) {
    TaskRecord task;
    init_header_record(&task);
    set_field(task.priority, sizeof task.priority, priorities[i % 5]);
    set_field(task.deadline, sizeof task.deadline, dates[i % 4]);
    set_field(task.assigned_to, sizeof task.assigned_to, i % 3 ? "ANN" : "bob");
    task.task_number = static_cast<uint32_t>(i % 7);
    return task;
  };
  // Folder A one by one, folder B with the first half one by one and the
  // rest at once; a removal in the middle makes record order differ from
  // insertion order.
  for (const char *name : {"A", "B"}) {
    open(name);
    std::vector<int> batch;
    for (int i = 0; i < 60; ++i) {
      TaskRecord task = make(i);
      int record = record_file_allocate(folder.file);
      ASSERT_NE(write_task(&folder, record, &task), -1);
      if (i < 30 || name[0] == 'A') {
        ASSERT_EQ(task_link_all(&folder, record, &task), 0);
      } else {
        // Collected in the order of insertion, which decides the place among equals: the batch has
        // to give the later task the place a later single insert would give it.
        batch.push_back(record);
      }
      if (i == 20) {
        TaskRecord gone;
        ASSERT_NE(read_task(&folder, 5, &gone), -1);
        ASSERT_EQ(task_unlink_all(&folder, 5, &gone), 0);
        ASSERT_EQ(record_file_delete(folder.file, 5), 1);
      }
    }
    // For A the batch is empty, so the call must also succeed with nothing to link.
    ASSERT_EQ(task_link_many(&folder, batch), 0);
    // Closed before the files are compared, so both hold their final contents on disk.
    task_folder_close(&folder);
  }
  std::vector<unsigned char> a = read_file_bytes(path("A.TSK")), b = read_file_bytes(path("B.TSK"));
  // Same lists and records; only the folder codes in the headers differ.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(std::equal(a.begin() + 8, a.end(), b.begin() + 8));

  // Removing many at once leaves the lists of one-by-one removals.
  const std::vector<int> leaving = {1, 7, 31, 44, 59};
  for (const char *name : {"A", "B"}) {
    open(name);
    if (name[0] == 'A') {
      for (int r : leaving) {
        TaskRecord task;
        ASSERT_NE(read_task(&folder, r, &task), -1);
        ASSERT_EQ(task_unlink_all(&folder, r, &task), 0);
      }
    } else {
      // The records are only unlinked and not deleted here, so the comparison below also covers
      // the bytes that they keep.
      ASSERT_EQ(task_unlink_many(&folder, leaving), 0);
    }
    task_folder_close(&folder);
  }
  a = read_file_bytes(path("A.TSK"));
  b = read_file_bytes(path("B.TSK"));
  EXPECT_TRUE(std::equal(a.begin() + 8, a.end(), b.begin() + 8));
  // The loop above closed its last folder, so this leaves one open at the end of the test.
  open("A");
}

}  // namespace
