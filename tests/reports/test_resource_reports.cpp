// The allocation report and the timeslips as a user runs them on the
// memory console: the periods of one person over every folder, the
// timesheets, the cancels, and the user's folder open again afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "reports/screens/resource_reports.h"
#include "platform/file_io.h"
#include "reports/screens/report_destination.h"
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

int no_weekends() { return 0; }

class ResourceReports : public DataDirTest {
 protected:
  TaskFolder folder;
  CalendarFile calendar;
  ResourceDatabase resources;
  PeopleFiles people{};
  const char *today = "030526";  // Thursday 5 March 2026, the fixture's clock
  ReportSettings report_settings{0, 1, '-'};
  ReportContext reports{&report_settings, &config, nullptr};  // in the data directory once it is made

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    reports.directory = data_directory;
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    set_enter_mode(1);
    start_message_shots();
    load_configuration(data_directory, &config);
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, no_weekends), CALENDAR_OPENED);
    people = PeopleFiles{data_directory, &calendar, &resources, clock_today()};
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_create(dir.c_str(), "WORK", "AAA"), 0);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
  }
  void TearDown() override {
    task_folder_close(&folder);
    calendar_close(&calendar);
    resource_close(&resources);
    while (close_window()) {
    }
    stop_message_shots();
    stop_memory_screen();
    DataDirTest::TearDown();
  }
  void add_person(const char *name, bool tagged = false) {
    int record = record_file_allocate(resources.file);
    ASSERT_GT(record, 0);
    ResourceRecord person;
    init_resource_head(&person);
    SET_TEXT(person.name, name);
    SET_TEXT(person.department, "OPS");
    person.serial = record;
    person.calendar_head = static_cast<int16_t>(calendar_new_chain(&calendar, clock_today().year));
    if (tagged) person.flags |= RESOURCE_TAGGED;
    ASSERT_GE(record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE), 0);
    ASSERT_EQ(resource_insert(&resources, record, &person), 0);
  }
  void add_task(const char *assigned, const char *start, const char *deadline, const char *budgeted) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = 0;
    SET_TEXT(task.assigned_to, assigned);
    SET_TEXT(task.start_date, start);
    SET_TEXT(task.deadline, deadline);
    SET_TEXT(task.hours_budgeted, budgeted);
    SET_TEXT(task.hours_worked, "   0.00");
    task.task_number = 1;
    ASSERT_GT(task_add(&folder, &task), 0);
  }
  void keys(const std::vector<int> &codes) {
    for (int key : codes) keyboard_queue_key(key);
  }
  std::string report_file(const char *name) {
    std::vector<unsigned char> bytes = read_file_bytes(path(name));
    return std::string(bytes.begin(), bytes.end());
  }
  void expect_user_folder_open() {
    ASSERT_NE(folder.file, nullptr);
    EXPECT_STREQ(folder.name, "WORK");
  }
};

TEST_F(ResourceReports, AllocationShowsTheShareOfAvailableHoursPeriodByPeriod) {
  add_person("JONES");
  // Friday 6 and Monday 9 March are working days of 8 hours: 8 of 16 hours.
  add_task("JONES", "030626", "030926", "   8.00");
  keys({'A', 'L', 'L', 'O', 'C', KEY_F6, 'A'});
  arm_message_shot();
  allocation_report(&folder, today, &people, &reports);
  std::string text = report_file("ALLOC.PRT");
  EXPECT_NE(text.find("      Allocation Report For JONES\n\n"), std::string::npos);
  EXPECT_NE(text.find("      03/05/26 - 03/05/26 ...     0.00%\n"), std::string::npos);
  EXPECT_NE(text.find("      03/06/26 - 03/09/26 ...    50.00%\n"), std::string::npos);
  EXPECT_EQ(text.find('\f'), std::string::npos);  // a report file gets no form feed
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  expect_user_folder_open();
}

TEST_F(ResourceReports, TimeslipsPrintATimesheetPerPerson) {
  add_person("JONES");
  add_person("SMITH", true);
  add_task("SMITH", "030626", "030926", "   8.00");
  keys({'S', 'L', 'I', 'P', 'S', KEY_F6, 'T'});  // tagged people only
  arm_message_shot();
  timeslips_report(&folder, today, &people, &reports);
  std::string text = report_file("SLIPS.PRT");
  EXPECT_NE(text.find("Folder: WORK    Assigned To: SMITH"), std::string::npos);
  EXPECT_EQ(text.find("JONES"), std::string::npos);
  EXPECT_NE(text.find("Supervisor Signature:"), std::string::npos);
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  expect_user_folder_open();
}

TEST_F(ResourceReports, NoPeopleAndCancelsSayWhyAndReopenTheFolder) {
  keys({'A', 'L', 'L', 'O', 'C', KEY_F6, 'A'});
  arm_message_shot();
  allocation_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("No Resources Available, Report Canceled"));
  expect_user_folder_open();

  message_shots().clear();
  keys({'S', 'L', 'I', 'P', 'S', KEY_F6, 'A'});
  arm_message_shot();
  timeslips_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("No Resources Available, Printout Canceled"));
  expect_user_folder_open();

  message_shots().clear();
  keys({KEY_F6, KEY_ESC, KEY_ENTER});  // the printer, Esc in "Report On", the alert
  allocation_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("Report Canceled"));
  expect_user_folder_open();
}

}  // namespace
