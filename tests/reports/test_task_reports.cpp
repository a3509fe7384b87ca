// The task reports and Re-Index as a user runs them on the memory console:
// to a report file and to a stand-in print spooler, their cancels and
// messages, and a report file that cannot be written to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "reports/screens/report_destination.h"
#include "reports/screens/task_reports.h"
#include "store/file_names.h"
#include "tasks/reindex.h"
#include "tasks/screens/reindex_command.h"
#include "tasks/task_folder.h"
#include "data_dir_fixture.h"
#include "tasks/task_edits.h"
#include "test_support.h"
#include "ui/form.h"
#include "ui/message_shots.h"
#include "ui/ui_fixture.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

class TaskReports : public DataDirTest {
 protected:
  TaskFolder folder;
  const char *today = "030526";
  ReportSettings report_settings{1, 1, static_cast<char>(0xC4)};
  ReportContext reports{&report_settings, &config, nullptr};  // in the data directory once it is made

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    reports.directory = data_directory;
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    set_enter_mode(1);
    start_message_shots();
    default_configuration(&config);
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_create(dir.c_str(), "WORK", "AAA"), 0);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
  }
  void TearDown() override {
    task_folder_close(&folder);
    while (close_window()) {
    }
    stop_message_shots();
    stop_memory_screen();
    DataDirTest::TearDown();
  }

  void add_task(uint32_t number, const char *assigned, const char *description) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = 0;
    SET_TEXT(task.assigned_to, assigned);
    SET_TEXT(task.description, description);
    SET_TEXT(task.priority, "1");
    SET_TEXT(task.hours_worked, "   0.00");
    SET_TEXT(task.date_reported, "030126");
    task.task_number = number;
    ASSERT_GT(task_add(&folder, dir.c_str(), &task), 0);
  }
  void keys(const std::vector<int> &codes) {
    for (int key : codes) keyboard_queue_key(key);
  }
  // The report file form: a name, then F6.
  std::vector<int> file_named(const char *name) {
    std::vector<int> codes(name, name + strlen(name));
    codes.push_back(KEY_F6);
    return codes;
  }
  std::string report_file(const char *name) {
    std::vector<unsigned char> bytes = read_file_bytes(path(name));
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(TaskReports, CriticalDatesToAFileInTaskOrder) {
  add_task(20, "JONES", "Second");
  add_task(10, "ADAMS", "First");
  keys(file_named("JOBS"));
  // Sorted by Task, All. The notice waits for a key once the report ran (a
  // key typed while it prints is read and dropped).
  keys({'T', 'A'});
  arm_message_shot();
  report_critical_dates(&folder, today, &reports);
  std::string text = report_file("JOBS.PRT");
  size_t first = text.find("0000000010"), second = text.find("0000000020");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("Folder: WORK"), std::string::npos);
  EXPECT_NE(text.find("Sorted by Task Number\r\nNumber of Tasks Printed: 2\r\n"), std::string::npos);
  EXPECT_EQ(text.back(), '\f');
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  EXPECT_FALSE(some_shot_shows("Is Printer Ready"));
  EXPECT_EQ(folder.file != nullptr, true);  // the folder stays open
}

TEST_F(TaskReports, EmptyFolderAndCancelledMenus) {
  keys(file_named("JOBS"));
  keys({'T', 'A', KEY_ENTER});
  report_brief(&folder, today, &reports);
  EXPECT_TRUE(some_shot_shows("Database Empty"));

  add_task(1, "JONES", "One");
  message_shots().clear();
  keys(file_named("JOBS"));
  keys({KEY_ESC, KEY_ENTER});  // Esc in the sort menu
  report_abbreviated(&folder, today, &reports);
  EXPECT_TRUE(some_shot_shows("Report Canceled"));

  message_shots().clear();
  keys({KEY_ESC, KEY_ENTER});  // Esc in the output form
  report_hours_worked(&folder, today, &reports);
  EXPECT_TRUE(some_shot_shows("Report Canceled"));
}

TEST_F(TaskReports, PrinterReportGoesToTheSpoolerWithItsCodes) {
  std::string saved_path = getenv("PATH");
  std::string script = "#!/bin/sh\ncat > '" + path("lp.out") + "'\n";
  write_file_bytes(path("lp"), std::vector<unsigned char>(script.begin(), script.end()));
  chmod(path("lp").c_str(), 0755);
  setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
  snprintf(config.normal_print_code, sizeof config.normal_print_code, "%-20s", "12");
  add_task(7, "JONES", "Print me");
  keys({KEY_F6});           // a blank name: the printer
  keys({'T', 'A', 'Y'});  // order, selection, "Is Printer Ready"
  arm_message_shot();
  report_full_page(&folder, today, &reports);
  setenv("PATH", saved_path.c_str(), 1);
  std::string printed = report_file("lp.out");
  EXPECT_EQ(printed[0], '\x12');  // the normal print code before the page header
  EXPECT_NE(printed.find("Task Number:    [0000000007]"), std::string::npos);
  EXPECT_FALSE(file_exists(path(".PRT")));
}

// The work order prints the memo the task form wrote: the memo file of the
// task's name with its extension.
TEST_F(TaskReports, WorkOrderPrintsTheTasksMemo) {
  add_task(7, "JONES", "Mend the copier");
  TaskRecord task;
  task.task_number = 7;
  std::string memo = "Spare rollers are in the cupboard.";
  memo.resize(55, ' ');
  std::string memo_file = std::string(task_memo_name(&folder, &task)) + "." + MEMO_EXTENSION;
  write_file_bytes(path(memo_file), std::vector<unsigned char>(memo.begin(), memo.end()));
  keys(file_named("ORDERS"));
  keys({'T', 'A'});
  arm_message_shot();
  report_full_page(&folder, today, &reports);
  EXPECT_NE(report_file("ORDERS.PRT").find("Spare rollers are in the cupboard."), std::string::npos);
}

// The work orders learn which memo files exist from one search of the
// directory: a task without a memo costs no failed open and no lookup.
TEST_F(TaskReports, WorkOrdersCostNoLookupPerTask) {
  auto lookups_of_report = [&](const char *name, int tasks, uint32_t first_number) {
    for (int i = 0; i < tasks; ++i) add_task(first_number + static_cast<uint32_t>(i), "JONES", "Work");
    keys(file_named(name));
    keys({'T', 'A'});
    arm_message_shot();
    unsigned long before = file_lookups_made();
    report_full_page(&folder, today, &reports);
    EXPECT_NE(report_file((std::string(name) + ".PRT").c_str()).find("Task Number:    [0000000"), std::string::npos);
    return file_lookups_made() - before;
  };
  unsigned long few = lookups_of_report("FEW", 2, 100);
  unsigned long many = lookups_of_report("MANY", 30, 200);
  EXPECT_EQ(many, few);
}

TEST_F(TaskReports, FileThatCannotBeWrittenToItsEndIsReported) {
  add_task(1, "JONES", "One");
  keys(file_named("JOBS"));
  keys({'T', 'A'});
  arm_message_shot();
  fault_fail_nth_write(1);  // the report's one block
  report_critical_dates(&folder, today, &reports);
  EXPECT_TRUE(some_shot_shows("Disk Write Error - Report File Incomplete"));
  EXPECT_FALSE(some_shot_shows("Report Complete"));
}

TEST_F(TaskReports, ReIndexMendsDamagedListsAndCanBeDeclined) {
  add_task(2, "B", "b");
  add_task(1, "A", "a");
  TaskRecord header;
  ASSERT_GE(read_task(&folder, 0, &header), 0);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) header.next_link[k] = 0;
  ASSERT_GE(write_task(&folder, 0, &header), 0);
  folder.header.task_count = 0;

  keys({'N'});
  reindex_folder(&folder, dir.c_str());
  EXPECT_TRUE(some_shot_shows("Re-Indexing of Task Database Canceled"));
  EXPECT_EQ(+folder.header.task_count, 0);

  keys({'Y'});
  reindex_folder(&folder, dir.c_str());
  EXPECT_EQ(+folder.header.task_count, 2);
  ASSERT_GE(read_task(&folder, 0, &header), 0);
  TaskRecord first;
  ASSERT_GE(read_task(&folder, header.next_link[SORT_TASK], &first), 0);
  EXPECT_EQ(static_cast<uint32_t>(first.task_number), 1u);
}

// A rebuild whose pages cannot be written says so; the lists it built stay
// in the folder's cache and reach the file at the next write-back, which a
// second Re-Index then finds sound.
TEST_F(TaskReports, ReIndexThatCannotBeWrittenIsReported) {
  add_task(2, "B", "b");
  add_task(1, "A", "a");
  ASSERT_EQ(task_folder_flush(&folder), 0);
  folder.header.task_count = 0;
  keys({'Y'});
  arm_message_shot();
  fault_fail_nth_write(1);
  reindex_folder(&folder, dir.c_str());
  fault_reset();
  EXPECT_TRUE(some_shot_shows("Disk Write Error - Changes Not Saved"));

  message_shots().clear();
  ASSERT_EQ(task_folder_flush(&folder), 0);
  keys({'Y'});
  reindex_folder(&folder, dir.c_str());
  EXPECT_FALSE(some_shot_shows("Disk Write Error"));
  ASSERT_EQ(task_folder_close(&folder), 0);
  ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
  EXPECT_EQ(folder.header.task_count, 2);
  TaskRecord header, first;
  ASSERT_GE(read_task(&folder, 0, &header), 0);
  ASSERT_GE(read_task(&folder, header.next_link[SORT_TASK], &first), 0);
  EXPECT_EQ(static_cast<uint32_t>(first.task_number), 1u);
}

}  // namespace
