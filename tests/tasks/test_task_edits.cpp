// The data tier's task changes: add, delete with memos only after the
// records, and a memo that cannot be deleted said, not dropped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "held_file.h"
#include "tasks/reindex.h"
#include "tasks/task_edits.h"
#include "transfer_fixture.h"

namespace {

class TaskEdits : public TransferTest {};

TEST_F(TaskEdits, AddLinksCountsAndWritesTheHeader) {
  TaskRecord task;
  init_header_record(&task);
  SET_FIELD(task, description, "added");
  task.task_number = 41;
  int record = task_add(&folder, dir.c_str(), &task);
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
  int record = task_allocate(&folder, dir.c_str(), 42);
  ASSERT_GT(record, 0);
  fault_fail_nth_write(1);  // the header: its write goes to the file at once
  EXPECT_EQ(task_store_new(&folder, dir.c_str(), record, &task), TASK_EDIT_FAILED);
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

// An add (stored, or abandoned as the form's Esc does) and a change that
// moves a task in the lists, each stopped at any moment (a child process
// ended before its n-th change of a file, for every n) in a folder bigger
// than the cache, so that pages reach the file part way: the next open
// leaves sound lists and the task as it was before or after, never half;
// an add that did not reach its record leaves no task and no memo.
enum CutEdit { CUT_STORE, CUT_ABANDON, CUT_CHANGE };

class TaskEditCut : public TaskEdits {
 protected:
  static constexpr uint32_t NEW_NUMBER = 5000;
  int changed_record = 0;

  void fill() {
    static const char *const deadlines[] = {"010126", "070326", "121225", "050526"};
    for (int i = 0; i < 100; ++i) {
      int record = add(("task " + std::to_string(i)).c_str(), std::to_string(i % 9 + 1).c_str(), false);
      TaskRecord task;
      ASSERT_NE(read_task(&folder, record, &task), -1);
      memcpy(task.deadline, deadlines[i % 4], 6);
      ASSERT_NE(write_task(&folder, record, &task), -1);
      if (i == 50) changed_record = record;
    }
    ASSERT_GE(rebuild_folder_lists(&folder), 0);
    ASSERT_EQ(task_folder_flush(&folder), 0);
    task_folder_close(&folder);
  }
  // The edit in a child that ends before its n-th change; its exit status.
  int edit_in_child(CutEdit edit, int n) {
    pid_t child = fork();
    if (child == 0) {
      TaskFolder cut;
      task_folder_init(&cut);
      if (task_folder_open(&cut, dir.c_str(), "A") != 0) _exit(2);
      fault_stop_at_nth_change(n);
      bool ok;
      if (edit == CUT_CHANGE) {
        TaskRecord task;
        unsigned char changed[SORT_ORDER_COUNT];
        memset(changed, 1, sizeof changed);  // priority and deadline are keys of several orders
        ok = read_task(&cut, changed_record, &task) != -1;
        SET_FIELD(task, priority, "0");
        memcpy(task.deadline, "123126", 6);
        ok = ok && task_store_changed(&cut, dir.c_str(), changed_record, &task, changed) == TASK_EDIT_OK;
      } else {
        int record = task_allocate(&cut, dir.c_str(), NEW_NUMBER);
        ok = record > 0;
        // The form's memo, and the allocated page written back as a full
        // cache would write it.
        std::vector<unsigned char> memo = {'n', 'e', 'w'};
        int fd = open_data_file(dir.c_str(), memo_file_name("AAA", NEW_NUMBER), MEMO_EXTENSION, OPEN_REWRITE);
        ok = ok && fd >= 0 && file_write(fd, memo.data(), 3) == 3;
        if (fd >= 0) file_close(fd);
        ok = ok && record_file_write_back(cut.file) == 0;
        TaskRecord task;
        init_header_record(&task);
        SET_FIELD(task, description, "new");
        SET_FIELD(task, priority, "5");
        task.task_number = NEW_NUMBER;
        task.memo_mark = '+';
        if (edit == CUT_STORE) ok = ok && task_store_new(&cut, dir.c_str(), record, &task) == TASK_EDIT_OK;
        else ok = ok && task_abandon_add(&cut, dir.c_str(), record, NEW_NUMBER) == TASK_EDIT_OK;
      }
      _exit(ok ? 0 : 1);  // no close: what it said it did must be on disk already
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(TaskEditCut, AnAddOrAChangeCutAtEveryChangeIsWholeOrAbsentAtTheNextOpen) {
  for (CutEdit edit : {CUT_STORE, CUT_ABANDON, CUT_CHANGE}) {
    int cuts = 0;
    for (int n = 1; n < 200; ++n) {
      SCOPED_TRACE("edit " + std::to_string(edit) + " n=" + std::to_string(n));
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(fill());
      int code = edit_in_child(edit, n);
      ASSERT_TRUE(code == 0 || code == FAULT_STOP_STATUS) << "exit " << code;
      open("A");  // as the next program to use the folder opens it
      expect_sound("A");
      EXPECT_FALSE(file_exists(path("A.EDT")));
      std::vector<SeenTask> seen = tasks();
      int added = 0;
      for (const SeenTask &task : seen)
        if (task.number == NEW_NUMBER) ++added;
      bool memo = file_exists(memo_path("AAA", NEW_NUMBER));
      if (edit == CUT_CHANGE) {
        EXPECT_EQ(seen.size(), 100u);
        TaskRecord task;
        ASSERT_NE(read_task(&folder, changed_record, &task), -1);
        bool before = task.priority[0] == '6' && memcmp(task.deadline, "121225", 6) == 0;
        bool after = task.priority[0] == '0' && memcmp(task.deadline, "123126", 6) == 0;
        EXPECT_TRUE(before || after);
        if (code == 0) {
          EXPECT_TRUE(after);
        }
      } else if (added == 1) {
        EXPECT_EQ(edit, CUT_STORE);
        EXPECT_EQ(seen.size(), 101u);
        EXPECT_EQ(memo_text("AAA", NEW_NUMBER), "new");
      } else {
        EXPECT_EQ(added, 0);
        EXPECT_EQ(seen.size(), 100u);
        EXPECT_FALSE(memo);
        EXPECT_TRUE(code != 0 || edit == CUT_ABANDON);
      }
      if (code == 0) break;
      ++cuts;
    }
    EXPECT_GT(cuts, 10) << "edit " << edit;
  }
}

// An add cut short after its allocated record reached the file, before the
// task did: worklark-check reports the change record and --repair settles
// it; worklark-export, run first, settles it too and exports no blank task.
TEST_F(TaskEditCut, ACutAddIsReportedSettledByRepairAndNeverExported) {
  for (const char *program : {"worklark-check", "worklark-export"}) {
    SCOPED_TRACE(program);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(fill());
    // The cut right after the allocated page was written back: the record
    // is in use on disk, in no list, holding no task.
    int n = 1;
    FolderCheck check;
    for (; n < 60; ++n) {
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(fill());
      ASSERT_EQ(edit_in_child(CUT_ABANDON, n), FAULT_STOP_STATUS);
      if (check_folder_file(dir.c_str(), "A.TSK", &check) != CHECK_SOUND) break;
    }
    ASSERT_LT(n, 60);
    ASSERT_TRUE(file_exists(path("A.EDT")));
    std::string out;
    if (std::string(program) == "worklark-export") {
      EXPECT_EQ(run_command(built_program(program) + " -D '" + dir + "' A --format csv", &out), 0);
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 101) << out;  // the heading and 100 tasks
    } else {
      EXPECT_EQ(run_command(built_program(program) + " -D '" + dir + "'", &out), 1);
      EXPECT_NE(out.find("A.EDT: a change to A was cut short; the next open of A (or --repair) settles it"),
                std::string::npos)
          << out;
      EXPECT_EQ(run_command(built_program(program) + " -D '" + dir + "' --repair", &out), 0) << out;
      EXPECT_NE(out.find("A.EDT: a change to A was cut short; settled"), std::string::npos) << out;
      EXPECT_NE(out.find("A.TSK: ok, 100 tasks"), std::string::npos) << out;
    }
    EXPECT_FALSE(file_exists(path("A.EDT")));
    EXPECT_FALSE(file_exists(memo_path("AAA", NEW_NUMBER)));
    EXPECT_EQ(check_folder_file(dir.c_str(), "A.TSK", &check), CHECK_SOUND) << check.message;
  }
}

}  // namespace
