// The walk over every folder of the data directory: its order, a folder
// that cannot be opened, transfer files taken in on the way, and a person's
// timesheet gathered from several folders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "people/calendar.h"
#include "platform/file_io.h"
#include "reports/folder_walk.h"
#include "tasks/task_state.h"
#include "tasks/transfer_tagged.h"
#include "data_dir_fixture.h"
#include "held_file.h"
#include "tasks/task_edits.h"
#include "test_support.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

class FolderWalkTest : public DataDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    load_configuration(data_directory, &config);  // TSK.CFG and SYS.CFG: arrivals take new task numbers
  }
  // A closed folder `name` holding tasks (number, assignee, completed?).
  void make_folder(const char *name, const char *code,
                   const std::vector<std::pair<uint32_t, const char *>> &tasks, uint8_t flags = 0) {
    ASSERT_EQ(task_folder_create(dir.c_str(), name, code), 0);
    TaskFolder folder;
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    for (const auto &[number, assigned] : tasks) {
      TaskRecord task;
      init_header_record(&task);
      task.flags = flags;
      SET_TEXT(task.assigned_to, assigned);
      SET_TEXT(task.description, "Work");
      SET_TEXT(task.deadline, "031026");
      task.task_number = number;
      ASSERT_GT(task_add(&folder, dir.c_str(), &task), 0);
    }
    ASSERT_EQ(task_folder_close(&folder), 0);
  }
  std::string timesheet_of(const char *person) {
    ReportSettings settings{0, 1, '-'};
    ReportOutput out{};
    EXPECT_EQ(open_report_file(&out, dir.c_str(), "SHEET", &settings), 0);
    Report report{};
    report.out = &out;
    report.settings = &settings;
    report.normal_code = "";
    report.compressed_code = "";
    memcpy(report.today, "030526", 7);
    strcpy(report.person, person);
    FolderWalk walk;
    list_all_folders(&walk, dir.c_str());
    start_timesheet(&report);
    start_folder_walk(&walk);
    EXPECT_EQ(print_timesheet(&report, &walk), 0);
    end_folder_walk(&walk);
    EXPECT_EQ(close_report_output(&out), 0);
    std::vector<unsigned char> bytes = read_file_bytes(path("SHEET.PRT"));
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(FolderWalkTest, WalksInReverseDirectoryOrderAndSkipsAFolderThatCannotOpen) {
  make_folder("A", "AAA", {});
  make_folder("B", "AAB", {});
  make_folder("C", "AAC", {});
  HeldFile held(dir, "B.TSK");
  ASSERT_TRUE(held.holding);
  FolderWalk walk;
  list_all_folders(&walk, dir.c_str());
  ASSERT_EQ(walk.names, (std::vector<std::string>{"C", "B", "A"}));
  ASSERT_TRUE(start_folder_walk(&walk));
  EXPECT_STREQ(walk.folder.name, "C");
  AllocationInterval entry;
  CalendarFile no_calendar;
  // The allocation scan runs through C, skips the held B, then A, then ends.
  EXPECT_EQ(next_allocation(&walk, &no_calendar, "JONES", -1, "030526", &entry, nullptr), 0);
  EXPECT_EQ(walk.skipped, 1);
  end_folder_walk(&walk);
}

TEST_F(FolderWalkTest, TimesheetGathersOnePersonsOpenTasksFromEveryFolder) {
  make_folder("A", "AAA", {{1, "JONES"}, {2, "SMITH"}});
  make_folder("B", "AAB", {{3, "jones"}});
  std::string sheet = timesheet_of("JONES");
  size_t b = sheet.find("Folder: B    Assigned To: JONES");
  size_t a = sheet.find("Folder: A    Assigned To: JONES");
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, a);  // B is walked first
  EXPECT_NE(sheet.find("0000000001"), std::string::npos);
  EXPECT_NE(sheet.find("0000000003"), std::string::npos);
  EXPECT_EQ(sheet.find("0000000002"), std::string::npos);
  EXPECT_NE(sheet.find("TOTALS:"), std::string::npos);

  // Nobody's tasks: no lines, no totals, no page.
  EXPECT_EQ(timesheet_of("NOBODY"), "");
}

TEST_F(FolderWalkTest, ATransferWaitingForAFolderIsTakenInByTheTimesheetWalk) {
  make_folder("A", "AAA", {});
  make_folder("B", "AAB", {{5, "JONES"}}, TASK_TAGGED);
  TaskFolder source;
  task_folder_init(&source);
  ASSERT_EQ(task_folder_open(&source, dir.c_str(), "B"), 0);
  TransferOutcome outcome{};
  ASSERT_EQ(transfer_tagged(&source, dir.c_str(), "A", TRANSFER_COPY, &outcome), TRANSFER_OK);
  ASSERT_EQ(task_folder_close(&source), 0);
  ASSERT_TRUE(file_exists(path("A.CPY")));
  std::string sheet = timesheet_of("JONES");
  EXPECT_NE(sheet.find("Folder: A    Assigned To: JONES"), std::string::npos);
  EXPECT_FALSE(file_exists(path("A.CPY")));
}

}  // namespace
