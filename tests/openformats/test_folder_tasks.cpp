// Reading a folder for an export and adding outside tasks to one: new
// numbers, the arrival flags, the memo files, the lists, and a failed write
// that leaves the folder as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "open_formats_fixture.h"
#include "openformats/task_json.h"

class FolderTasksTest : public OpenFormatsTest {
 public:
  // Adds the tasks of WORK (as read back from JSON) to folder `name`.
  AddFailure add_to(const char *name, std::vector<OutsideTask> *tasks) {
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    AddFailure failure = add_outside_tasks(&folder, dir.c_str(), tasks);
    task_folder_close(&folder);
    return failure;
  }
  std::string data_dir() const { return dir; }
  std::vector<OutsideTask> tasks_of(const char *name) { return folder_tasks(name); }
  void check_sound(const char *name) { expect_sound(name); }
  std::vector<OutsideTask> through_json(const char *name) {
    JsonImport result;
    EXPECT_TRUE(tasks_from_json(tasks_to_json(export_set(name)), &result)) << result.error;
    return result.tasks;
  }
};

TEST_F(FolderTasksTest, CollectReadsTasksInNumberOrderWithMemos) {
  make_folder("WORK", sample_shapes());
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  ASSERT_EQ(tasks.size(), 3u);
  for (size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(static_cast<uint32_t>(tasks[i].task.task_number), i + 1);
  EXPECT_EQ(memo_text(tasks[0].memo), "Toner low; call the vendor.\n\nThen the help desk, please.");
  EXPECT_EQ(tasks[1].memo, "");
  EXPECT_EQ(folder_tasks("WORK", true).size(), 2u);
}

TEST_F(FolderTasksTest, AMemoMarkWithoutItsFileTravelsWithoutMemo) {
  make_folder("WORK", sample_shapes());
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  TaskFolder folder;
  task_folder_init(&folder);
  ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
  ASSERT_EQ(delete_data_file(dir.c_str(), task_memo_name(&folder, &tasks[2].task), MEMO_EXTENSION), 0);
  task_folder_close(&folder);
  std::vector<OutsideTask> back = through_json("WORK");
  EXPECT_EQ(back[2].memo, "");
  EXPECT_EQ(back[2].task.memo_mark, ' ');
}

TEST_F(FolderTasksTest, ImportAddsNewTasksWithNewNumbersLinkedInAllLists) {
  make_folder("WORK", sample_shapes());
  make_folder("HOME", {sample_shapes()[1]});
  std::vector<OutsideTask> incoming = through_json("WORK");
  ASSERT_EQ(add_to("HOME", &incoming), ADD_OK);
  expect_sound("HOME");

  std::vector<OutsideTask> home = folder_tasks("HOME");
  std::vector<OutsideTask> work = folder_tasks("WORK");
  ASSERT_EQ(home.size(), 4u);
  // WORK took 1 to 3, HOME's own task 4; the arrivals get 5 to 7.
  for (int i = 0; i < 3; ++i) {
    const OutsideTask &arrived = home[i + 1];
    EXPECT_EQ(static_cast<uint32_t>(arrived.task.task_number), static_cast<uint32_t>(5 + i));
    EXPECT_EQ(arrived.task.flags, TASK_TAGGED | TASK_NEW);
    EXPECT_TRUE(same_task_fields(arrived.task, work[i].task)) << i;
    EXPECT_EQ(arrived.memo, work[i].memo) << i;  // read back from the new memo file
  }
  TaskFolder folder;
  task_folder_init(&folder);
  ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "HOME"), 0);
  EXPECT_EQ(+folder.header.task_count, 4);
  task_folder_close(&folder);
}

// Adds `incoming` to HOME (one task of its own) with the n-th write (or
// another call `fail` arms) failing for n = first..last; every failure must
// leave HOME with its one task. Returns how many additions failed; the last
// one must have gone through.
static int fail_each_write(FolderTasksTest *test, const std::vector<OutsideTask> &incoming, int first, int last,
                           void (*fail)(int) = fault_fail_nth_write);

TEST_F(FolderTasksTest, AFailedWriteLeavesTheFolderAsItWas) {
  make_folder("WORK", sample_shapes());
  make_folder("HOME", {sample_shapes()[1]});
  // Writes 1-3 go to SYS.CFG (retried there), then the change record, two
  // memo files, the page and the header.
  EXPECT_GE(fail_each_write(this, through_json("WORK"), 1, 12), 3);
}

TEST_F(FolderTasksTest, AFailedSyncLeavesTheFolderAsItWas) {
  make_folder("WORK", sample_shapes());
  make_folder("HOME", {sample_shapes()[1]});
  // The memos together, then the folder.
  EXPECT_GE(fail_each_write(this, through_json("WORK"), 1, 8, fault_fail_nth_sync), 2);
}

TEST_F(FolderTasksTest, AFailedWriteAfterPagesLeftTheCacheLeavesTheFolderAsItWas) {
  make_folder("HOME", {sample_shapes()[1]});
  // 100 tasks fill 13 pages, more than the cache holds, so pages reach the
  // file before the failing write.
  std::vector<OutsideTask> incoming(100, task_from_shape(sample_shapes()[1]));
  EXPECT_GE(fail_each_write(this, incoming, 101, 141), 10);
}

TEST_F(FolderTasksTest, NoTaskNumbersMeansNothingAdded) {
  make_folder("WORK", sample_shapes());
  std::vector<OutsideTask> incoming = through_json("WORK");
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  ASSERT_EQ(remove(path("SYS.CFG").c_str()), 0);
  EXPECT_EQ(add_to("WORK", &incoming), ADD_NO_NUMBERS);
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);
}

TEST_F(FolderTasksTest, AFolderThatCannotHoldThemAddsNothing) {
  make_folder("WORK", sample_shapes());
  std::vector<OutsideTask> incoming(MAX_LINKED_RECORD - 2, task_from_shape(sample_shapes()[0]));
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  EXPECT_EQ(add_to("WORK", &incoming), ADD_FOLDER_FULL);
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);
}

static int fail_each_write(FolderTasksTest *test, const std::vector<OutsideTask> &incoming, int first, int last,
                           void (*fail)(int)) {
  std::string dir = test->data_dir();
  std::vector<unsigned char> before = read_file_bytes(dir + "/HOME.TSK");
  int failed = 0;
  AddFailure failure = ADD_OK;
  for (int n = first; n <= last; ++n) {
    std::vector<OutsideTask> tasks = incoming;
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, dir.c_str(), "HOME"), 0);
    fail(n);
    failure = add_outside_tasks(&folder, dir.c_str(), &tasks);
    fault_reset();
    task_folder_close(&folder);
    std::vector<OutsideTask> home = test->tasks_of("HOME");
    if (failure == ADD_OK) {
      EXPECT_EQ(home.size(), incoming.size() + 1) << n;
      write_file_bytes(dir + "/HOME.TSK", before);
      continue;
    }
    ++failed;
    EXPECT_EQ(failure, ADD_WRITE_FAILED) << n;
    test->check_sound("HOME");
    EXPECT_EQ(home.size(), 1u) << "write " << n;
    for (const OutsideTask &arrived : tasks)
      EXPECT_FALSE(file_exists(dir + "/" + memo_file_name("AAB", arrived.task.task_number) + "." + MEMO_EXTENSION)) << n;
  }
  EXPECT_EQ(failure, ADD_OK) << "write " << last << " should come after the addition's last";
  return failed;
}

// An import stopped at any moment (a child process ended before its n-th
// change of a file, for every n) of 102 tasks, more than the cache holds:
// after the next open the folder holds its own task and every arrival with
// its memo, or only its own task, and is sound.
TEST_F(FolderTasksTest, AnImportStoppedAtAnyChangeAddsEveryTaskOrNone) {
  make_folder("WORK", sample_shapes());
  make_folder("HOME", {sample_shapes()[1]});
  std::vector<OutsideTask> incoming;
  while (incoming.size() < 100) {
    std::vector<OutsideTask> more = through_json("WORK");
    incoming.insert(incoming.end(), more.begin(), more.end());
  }
  std::vector<unsigned char> before = read_file_bytes(path("HOME.TSK"));
  int cuts = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("n=" + std::to_string(n));
    write_file_bytes(path("HOME.TSK"), before);
    pid_t child = fork();
    if (child == 0) {
      TaskFolder folder;
      task_folder_init(&folder);
      if (task_folder_open(&folder, dir.c_str(), "HOME") != 0) _exit(2);
      std::vector<OutsideTask> tasks = incoming;
      fault_stop_at_nth_change(n);
      _exit(add_outside_tasks(&folder, dir.c_str(), &tasks) == ADD_OK ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == FAULT_STOP_STATUS) << "exit " << code;
    TaskFolder folder;  // the next program's open
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "HOME"), 0);
    task_folder_close(&folder);
    expect_sound("HOME");
    std::vector<OutsideTask> home = folder_tasks("HOME");
    ASSERT_TRUE(home.size() == 1 || home.size() == incoming.size() + 1) << home.size() << " tasks, exit " << code;
    if (code == 0) {
      EXPECT_EQ(home.size(), incoming.size() + 1);
    }
    for (size_t i = 1; i < home.size(); ++i) EXPECT_EQ(home[i].memo, incoming[i - 1].memo) << "task " << i;
    EXPECT_FALSE(file_exists(path("HOME.TT$")));
    if (code == 0) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 50);
}
