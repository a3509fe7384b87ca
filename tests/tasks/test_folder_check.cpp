// Folder integrity check and repair, as functions and through the
// worklark-check program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"
#include "tasks/task_folder.h"
#include "data_dir_fixture.h"
#include "folder_fixture.h"
#include "held_file.h"
#include "test_support.h"

namespace {

// Builds an INBASKET folder through the task code, damages it, and looks at what the check, the
// repair and the setting aside return, say and leave on disk. Damage goes in through change_record
// for links and task fields, or by rewriting the file's bytes for its length and count. Both
// make_folder and change_record close the folder again, because a check reports a file that is
// held open as in use. Tests that run worklark-check also compare its exit status: 0 when all is
// in order, 1 when a fault remains, 2 for a wrong call.
class FolderCheckTest : public DataDirTest, public FolderFixture {
 protected:
  // The base set-up comes first, since the directory handed to the folder fixture is the one it
  // prepares.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    directory = data_directory;
  }
  // A test that stopped at a failed assertion may have left the folder open, so it is closed
  // before the directory goes.
  void TearDown() override {
    close_task_folder();
    DataDirTest::TearDown();
  }

  // INBASKET with `count` tasks added the way the program adds them.
  void make_folder(int count) {
    ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
    ASSERT_EQ(open_default_folder("INBASKET"), 0);
    for (int i = 0; i < count; ++i) {
      int r = record_file_allocate(folder.file);
      ASSERT_GT(r, 0);
      TaskRecord task;
      init_header_record(&task);
      // Priorities run 1, 2, 3, 1, 2 for five tasks while the task numbers rise, so the Priority
      // list takes another order than the Task list.
      task.priority[0] = static_cast<char>('1' + i % 3);
      task.task_number = static_cast<uint32_t>(i + 1);
      write_task(r, &task);
      // task_link_all is handed the task but no record number, so current_record has to name the
      // record before the call.
      folder.current_record = r;
      task_link_all(&task);
      ++folder.header.task_count;
    }
    ASSERT_EQ(close_task_folder(), 0);
  }

  // Changes record n of INBASKET through the record file.
  template <typename Change>
  void change_record(int n, Change change) {
    // Record 0 may be passed too: it is the header record, and its next links are the heads of the
    // lists.
    snprintf(folder.name, sizeof folder.name, "INBASKET");
    ASSERT_EQ(open_task_folder(), 0);
    TaskRecord task;
    ASSERT_NE(read_task(n, &task), -1);
    change(task);
    // Writes the record without relinking it, so the neighbours keep their old links and the
    // damage stays in the lists.
    write_task(n, &task);
    ASSERT_EQ(close_task_folder(), 0);
  }

  // The arguments join the command line as they stand, so a caller can add a redirection such as
  // 2>&1.
  std::string run_check(const std::string &arguments, int *status) {
    std::string output;
    *status = run_command(built_program("worklark-check") + " " + arguments, &output);
    return output;
  }

  // `worklark-check --repair` names INBASKET.TSK with `reason` and fails.
  void expect_repair_refused(const std::string &reason) {
    int status = 0;
    std::string output = run_check("-D " + dir + " --repair", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("INBASKET.TSK: " + reason), std::string::npos) << output;
  }
};

TEST_F(FolderCheckTest, ProgramMadeFolderIsSoundAndTheCheckChangesNothing) {
  make_folder(5);
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  struct stat st_before, st_after;
  ASSERT_EQ(stat(path("INBASKET.TSK").c_str(), &st_before), 0);
  FolderCheck result;
  EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND) << result.message;
  EXPECT_EQ(result.live_tasks, 5);
  EXPECT_STREQ(result.message, "");
  ASSERT_EQ(stat(path("INBASKET.TSK").c_str(), &st_after), 0);
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
  // Equal bytes would not reveal a file written back with the same content; an unchanged
  // modification time does, down to the nanoseconds.
  EXPECT_EQ(st_before.st_mtim.tv_nsec, st_after.st_mtim.tv_nsec);
  EXPECT_EQ(st_before.st_mtim.tv_sec, st_after.st_mtim.tv_sec);
}

TEST_F(FolderCheckTest, FaultsAreFoundAndTheListsRepaired) {
  // The message names the record where the walk notices the fault, which need not be the changed
  // one. With record 1 pointing at 3, record 3 still links back to 2, so 3 is named. With task 2
  // renumbered 99, record 3 is the first that comes too late. With record 3 ending the list, 1, 2
  // and 3 are reached and 2 of 5 are missed. An empty message leaves the wording open.
  struct Case {
    const char *name;
    int record;
    // A plain function pointer is enough, as lambdas that capture nothing convert to it.
    void (*change)(TaskRecord &);
    const char *message;
  } cases[] = {
      {"next link skips a task", 1, [](TaskRecord &t) { t.next_link[SORT_TASK] = 3; }, "list Task broken at record 3"},
      {"link out of range", 4, [](TaskRecord &t) { t.next_link[SORT_PRIORITY] = 900; },
       "list Priority broken at record 4"},
      {"head points at a free slot", 0, [](TaskRecord &t) { t.next_link[SORT_NAME] = 7; },
       "list Name broken at record 0"},
      {"cycle", 5, [](TaskRecord &t) { t.next_link[SORT_TASK] = 1; }, "list Task has a cycle at record 5"},
      {"out of order", 2, [](TaskRecord &t) { t.task_number = 99; }, "list Task out of order at record 3"},
      {"list ends early", 3, [](TaskRecord &t) { t.next_link[SORT_TASK] = 0; }, "list Task misses 2 of 5 live tasks"},
      {"negative end", 5, [](TaskRecord &t) { t.next_link[SORT_DATE] = -1; }, ""},
  };
  for (const Case &c : cases) {
    make_folder(5);
    change_record(c.record, c.change);
    FolderCheck result;
    EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_DAMAGED) << c.name;
    if (c.message[0]) {
      EXPECT_STREQ(result.message, c.message) << c.name;
    }
    EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND) << c.name << ": " << result.message;
    EXPECT_EQ(result.live_tasks, 5) << c.name;
    // A second check reads the file again, so the repair is not judged by its own result alone.
    EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND) << c.name;
    // Removes the folder so that the next case starts with five tasks and not with five more.
    remove_tree(path("INBASKET.TSK"));
  }
}

TEST_F(FolderCheckTest, WrongTaskCountIsReportedAndRecounted) {
  make_folder(4);
  std::vector<unsigned char> bytes = read_file_bytes(path("INBASKET.TSK"));
  // Two reserved bytes come first in the file, so byte 2 is the low byte of task_count. It goes
  // from 4 to 5 while the records stay as they are.
  bytes[2] = 5;
  write_file_bytes(path("INBASKET.TSK"), bytes);
  FolderCheck result;
  EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_DAMAGED);
  EXPECT_STREQ(result.message, "task_count 5 but 4 live tasks");
  EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND);
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK"))[2], 4);
}

// A repair whose rebuild cannot be written (a page, or the sync at the
// close) says so and is never reported as done; the folder is left for a
// later repair, which mends it.
TEST_F(FolderCheckTest, RepairThatCannotWriteIsReportedAndCanBeRunAgain) {
  make_folder(12);  // two pages: the rebuild writes both
  // Twelve tasks and the header record make 13 records, at eight to a page two pages. Faults 1 and
  // 2 fail the first and the second write, -1 the sync. The folder is not made anew for each
  // round: the repair that succeeds at the end of one round gives the next its sound start.
  for (int fault : {1, 2, -1}) {
    SCOPED_TRACE(fault);
    // Empties every list at its head while the twelve task records stay, so the rebuild has to
    // find them by their records.
    change_record(0, [](TaskRecord &t) {
      for (int k = 0; k < SORT_ORDER_COUNT; ++k) t.next_link[k] = 0;
    });
    FolderCheck result;
    ASSERT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_DAMAGED);
    // Armed only now, after change_record has closed the folder, so that the writes counted are
    // those of the repair.
    if (fault > 0) fault_fail_nth_write(fault);
    else fault_fail_nth_sync(1);
    EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_UNREADABLE);
    // Lifted before the second repair, which must be able to write.
    fault_reset();
    EXPECT_STREQ(result.message, "the rebuild could not be written");
    EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND) << result.message;
    EXPECT_EQ(result.live_tasks, 12);
  }
}

TEST_F(FolderCheckTest, DamagedLengthsAreReportedAndLeftAlone) {
  // A sound length is 8 bytes plus a multiple of 1472, a page being eight records of 184 bytes.
  // 1580 is 8 + 1472 + 100, one page and a piece of another.
  struct Case {
    long length;
    const char *message;
  } cases[] = {
      {5, "length 5 is shorter than the 8-byte header"},
      {1000, "length 1000 is not the header plus whole pages"},
      {8 + 1472 + 100, "length 1580 is not the header plus whole pages"},
      {8, "no header record (the file holds no pages)"},
  };
  for (const Case &c : cases) {
    make_folder(3);
    std::vector<unsigned char> bytes = read_file_bytes(path("INBASKET.TSK"));
    // The folder of three tasks is 1480 bytes long, so 5, 1000 and 8 cut it short, while 1580 adds
    // 100 bytes of filler.
    bytes.resize(c.length, 0x5A);
    write_file_bytes(path("INBASKET.TSK"), bytes);
    FolderCheck result;
    EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_DAMAGED);
    EXPECT_STREQ(result.message, c.message);
    if (c.length == 8) {
      // A header without pages gets a fresh header record.
      EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_SOUND) << result.message;
      EXPECT_EQ(file_length(path("INBASKET.TSK")), 8 + 1472);
    } else {
      // A length that cannot be mended stays reported as damage, and the file is neither cut nor
      // padded to a whole page.
      EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_DAMAGED);
      EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), bytes);
    }
    remove_tree(path("INBASKET.TSK"));
  }
}

TEST_F(FolderCheckTest, FolderHeldByAnotherProgramIsReportedInUse) {
  make_folder(2);
  HeldFile held(dir, "INBASKET.TSK");
  // Without a real hold the check would find a sound folder, and the test would say nothing about
  // one in use.
  ASSERT_TRUE(held.holding);
  FolderCheck result;
  EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_UNREADABLE);
  EXPECT_STREQ(result.message, "in use by another program");
  expect_repair_refused("in use by another program");
  held.let_go();
}

// Scratch copies left by a stopped program are reported and removed with
// --repair; one that a running program holds, or whose folder it holds, is
// still in use and stays.
TEST_F(FolderCheckTest, StaleScratchCopiesAreReportedAndRemovedHeldOnesStay) {
  make_folder(2);
  for (const char *name : {"INBASKET.TT$", "OTHER.CP$", "X.EX$", "Y.TT$", "Y.TSK"})
    write_file_bytes(path(name), {1, 2, 3});
  // Two kinds of hold: X.EX$ is held itself, while Y.TT$ is free and only its folder Y.TSK is
  // held.
  HeldFile exporting(dir, "X.EX$");
  HeldFile folder_in_use(dir, "Y.TSK");
  ASSERT_TRUE(exporting.holding && folder_in_use.holding);
  int status = 0;
  std::string output = run_check("-D " + dir, &status);
  EXPECT_NE(output.find("INBASKET.TT$: scratch copy left by a stopped program; --repair removes it"),
            std::string::npos) << output;
  EXPECT_NE(output.find("OTHER.CP$: scratch copy"), std::string::npos) << output;
  // The copies still in use are not mentioned at all, neither as stale nor as kept.
  EXPECT_EQ(output.find("X.EX$"), std::string::npos) << output;
  EXPECT_EQ(output.find("Y.TT$"), std::string::npos) << output;
  // Without --repair the stale copy is reported and left in place.
  EXPECT_TRUE(file_exists(path("INBASKET.TT$")));
  output = run_check("-D " + dir + " --repair", &status);
  EXPECT_NE(output.find("INBASKET.TT$: scratch copy left by a stopped program, removed"), std::string::npos)
      << output;
  EXPECT_FALSE(file_exists(path("INBASKET.TT$")));
  EXPECT_FALSE(file_exists(path("OTHER.CP$")));
  EXPECT_TRUE(file_exists(path("X.EX$")));
  EXPECT_TRUE(file_exists(path("Y.TT$")));
}

// A folder file that is a link to a damaged folder elsewhere: reported,
// and --repair writes nothing through it.
TEST_F(FolderCheckTest, LinkedFolderIsRefusedAndNotRepairedThroughTheLink) {
  make_folder(3);
  // The folder must really be damaged: a repair would have no reason to write to a sound one, and
  // unchanged bytes would prove nothing.
  change_record(1, [](TaskRecord &t) { t.next_link[SORT_TASK] = 3; });
  std::string outside = make_temp_dir();
  ASSERT_EQ(rename(path("INBASKET.TSK").c_str(), (outside + "/INBASKET.TSK").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/INBASKET.TSK").c_str(), path("INBASKET.TSK").c_str()), 0);
  std::vector<unsigned char> damaged = read_file_bytes(outside + "/INBASKET.TSK");
  FolderCheck result;
  EXPECT_EQ(repair_folder_file(dir.c_str(), "INBASKET.TSK", &result), CHECK_UNREADABLE);
  EXPECT_STREQ(result.message, "a symbolic link - refused");
  expect_repair_refused("a symbolic link - refused");
  EXPECT_EQ(read_file_bytes(outside + "/INBASKET.TSK"), damaged);
  remove_tree(outside);
}

TEST_F(FolderCheckTest, CheckProgramReportsAndRepairs) {
  make_folder(3);  // also writes TSK.CFG and SYS.CFG
  ASSERT_EQ(create_task_folder_file(data_directory, "PROJ1", "AAC"), 0);
  int status = -1;
  std::string output = run_check("-D " + dir, &status);
  EXPECT_EQ(status, 0) << output;
  // Compared as a whole, which also fixes the order: folders by name, then the two settings files.
  EXPECT_EQ(output,
            "INBASKET.TSK: ok, 3 tasks\n"
            "PROJ1.TSK: ok, 0 tasks\n"
            "TSK.CFG: ok\n"
            "SYS.CFG: ok\n");

  // Only a back link is wrong here; the Start Date list can still be walked forward, and the check
  // must notice all the same.
  change_record(2, [](TaskRecord &t) { t.prev_link[SORT_START] = 2; });
  // The directory may also follow -D without a space.
  output = run_check("-D" + dir, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("INBASKET.TSK: list Start Date broken at record 2\n"), std::string::npos) << output;

  output = run_check("-D " + dir + " --repair", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("INBASKET.TSK: repaired, 3 tasks\n"), std::string::npos) << output;
  output = run_check("-D " + dir, &status);
  EXPECT_EQ(status, 0) << output;

  std::vector<unsigned char> cfg = read_file_bytes(path("TSK.CFG"));
  // Cutting one settings file and removing the other in the same run shows that the check goes on
  // after its first fault.
  cfg.resize(40);
  write_file_bytes(path("TSK.CFG"), cfg);
  remove_tree(path("SYS.CFG"));
  output = run_check("-D " + dir, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("TSK.CFG: size 40, expected 85\n"), std::string::npos) << output;
  EXPECT_NE(output.find("SYS.CFG: missing\n"), std::string::npos) << output;
}

TEST_F(FolderCheckTest, CheckProgramUsage) {
  int status = -1;
  std::string output = run_check("--help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("usage: worklark-check"), std::string::npos);
  run_check("--fix", &status);
  EXPECT_EQ(status, 2);
  run_check("-D", &status);
  EXPECT_EQ(status, 2);
  // The redirection brings the error text into the captured output, where the last expectation
  // looks for it.
  output = run_check("-D " + dir + "/nowhere 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(output.find("does not exist"), std::string::npos) << output;
}

TEST_F(FolderCheckTest, CheckProgramDoesNotHangOnCyclesOrOddLengths) {
  make_folder(4);
  // In the Task list 1, 2, 3, 4 the last record now leads back to 1, so a walk that waits for the
  // end of the list would never stop.
  change_record(4, [](TaskRecord &t) {
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) t.next_link[k] = 1;
  });
  // A folder with its first page and part of another: the rebuild cannot mend
  // the length, and the pages it has are left as they are.
  std::vector<unsigned char> bytes = read_file_bytes(path("INBASKET.TSK"));
  bytes.resize(8 + 1472 + 297, 0x5A);
  write_file_bytes(path("ODD.TSK"), bytes);
  int status = -1;
  std::string output = run_check("-D " + dir + " --repair", &status);
  // The status stays 1 although INBASKET is mended, because ODD.TSK is still damaged.
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("INBASKET.TSK: repaired, 4 tasks\n"), std::string::npos) << output;
  EXPECT_NE(output.find("ODD.TSK: length 1777 is not the header plus whole pages\n"), std::string::npos) << output;
  EXPECT_EQ(file_length(path("ODD.TSK")), 1777);
}

TEST_F(FolderCheckTest, EntriesThatAreNotFilesAreReportedAndNeverFollowed) {
  make_folder(2);
  std::string outside = make_temp_dir();
  ASSERT_FALSE(outside.empty());
  // A damaged folder outside the data directory, reached through a link.
  std::vector<unsigned char> damaged = read_file_bytes(path("INBASKET.TSK"));
  damaged[2] = 9;  // task_count
  write_file_bytes(outside + "/FAR.TSK", damaged);
  ASSERT_EQ(mkdir(path("BOX.TSK").c_str(), 0755), 0);
  // Opening a FIFO for reading normally waits for a writer, so a program that opened it to look
  // inside could hang here.
  ASSERT_EQ(mkfifo(path("PIPE.TSK").c_str(), 0644), 0);
  ASSERT_EQ(symlink((outside + "/FAR.TSK").c_str(), path("LINKED.TSK").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", path("DANGLE.TSK").c_str()), 0);
  // Both runs must print the same text: INBASKET is sound, and --repair has nothing to do for the
  // other entries.
  for (const char *options : {"", " --repair"}) {
    int status = -1;
    std::string output = run_check("-D " + dir + options, &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output,
              "BOX.TSK: a directory, not a folder file\n"
              "DANGLE.TSK: a symbolic link - refused\n"
              "INBASKET.TSK: ok, 2 tasks\n"
              "LINKED.TSK: a symbolic link - refused\n"
              "PIPE.TSK: a FIFO (named pipe), not a folder file\n"
              "TSK.CFG: ok\n"
              "SYS.CFG: ok\n")
        << options;
  }
  EXPECT_EQ(read_file_bytes(outside + "/FAR.TSK"), damaged);
  remove_tree(outside);
}

TEST_F(FolderCheckTest, HalfMadeFoldersAreReportedAndSetAsideNeverDeleted) {
  make_folder(1);
  // Three stages of a creation cut short: no bytes, less than the 8-byte header, and a header with
  // 700 bytes of its first page. A file that has its first page whole, like ODD.TSK above, is not
  // counted as half-made.
  write_file_bytes(path("EMPTY.TSK"), {});
  write_file_bytes(path("SHORT.TSK"), {1, 2, 3, 4, 5});
  std::vector<unsigned char> part = read_file_bytes(path("INBASKET.TSK"));
  part.resize(8 + 700);
  write_file_bytes(path("PART.TSK"), part);
  write_file_bytes(path("part.bad"), {7});  // an earlier one, in another case
  int status = -1;
  std::string output = run_check("-D " + dir, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output,
            "EMPTY.TSK: empty\n"
            "EMPTY.TSK: half-made (its creation was cut short); --repair sets it aside\n"
            "INBASKET.TSK: ok, 1 task\n"
            "PART.TSK: length 708 is not the header plus whole pages\n"
            "PART.TSK: half-made (its creation was cut short); --repair sets it aside\n"
            "SHORT.TSK: length 5 is shorter than the 8-byte header\n"
            "SHORT.TSK: half-made (its creation was cut short); --repair sets it aside\n"
            "TSK.CFG: ok\n"
            "SYS.CFG: ok\n");

  output = run_check("-D " + dir + " --repair", &status);
  // A folder set aside counts as dealt with, so the status is 0.
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("EMPTY.TSK: set aside as EMPTY.BAD\n"), std::string::npos) << output;
  // part.bad already takes the name PART.BAD, since case is ignored, and the next name tried is
  // PART.B01.
  EXPECT_NE(output.find("PART.TSK: set aside as PART.B01\n"), std::string::npos) << output;
  EXPECT_NE(output.find("SHORT.TSK: set aside as SHORT.BAD\n"), std::string::npos) << output;
  EXPECT_FALSE(file_exists(path("EMPTY.TSK")));
  EXPECT_EQ(file_length(path("EMPTY.BAD")), 0);
  EXPECT_EQ(read_file_bytes(path("PART.B01")), part);
  EXPECT_EQ(read_file_bytes(path("part.bad")), std::vector<unsigned char>{7});
  EXPECT_EQ(read_file_bytes(path("SHORT.BAD")), (std::vector<unsigned char>{1, 2, 3, 4, 5}));

  // The next one under the same name takes the next free name; one that
  // another program holds is left where it is.
  write_file_bytes(path("EMPTY.TSK"), {});
  FolderCheck result;
  // EMPTY.BAD exists from the run above, so this one becomes EMPTY.B01.
  EXPECT_EQ(set_aside_folder_file(dir.c_str(), "EMPTY.TSK", &result), CHECK_SOUND);
  EXPECT_STREQ(result.message, "set aside as EMPTY.B01");
  write_file_bytes(path("EMPTY.TSK"), {});
  {
    HeldFile held(dir, "EMPTY.TSK");
    ASSERT_TRUE(held.holding);
    EXPECT_EQ(set_aside_folder_file(dir.c_str(), "EMPTY.TSK", &result), CHECK_UNREADABLE);
    EXPECT_STREQ(result.message, "not set aside: in use by another program");
    held.let_go();
  }
  EXPECT_TRUE(file_exists(path("EMPTY.TSK")));
}

}  // namespace
