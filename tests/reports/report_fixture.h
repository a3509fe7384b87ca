// Shared set-up of the tests that run the report commands as a user does:
// the memory console, CALENDAR.DB and RES.DB open, the folder WORK open as
// the user's folder, and a stand-in print spooler that can be put first on
// PATH. Tasks, people and memos are made here in a fixed way, so that the
// same fixture always gives the same report bytes.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "people/screens/people_files.h"
#include "platform/file_io.h"
#include "reports/screens/report_destination.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"
#include "data_dir_fixture.h"
#include "tasks/task_edits.h"
#include "test_support.h"
#include "ui/form.h"
#include "ui/message_shots.h"
#include "ui/ui_fixture.h"

// A report command as the tests run it: the task reports take no people.
using ReportCommand = void (*)(TaskFolder *, const char *, const PeopleFiles *, const ReportContext *);
template <void (*Report)(TaskFolder *, const char *, const ReportContext *)>
void task_report(TaskFolder *folder, const char *today, const PeopleFiles *, const ReportContext *context) {
  Report(folder, today, context);
}

class ReportFixture : public DataDirTest {
 protected:
  ConfigRecord config{};  // TSK.CFG as the test loads it
  TaskFolder folder;
  CalendarFile calendar;
  ResourceDatabase resources;
  PeopleFiles people{};
  ReportSettings report_settings{1, 1, static_cast<char>(0xC4)};
  ReportContext reports{&report_settings, &config, nullptr};  // in the data directory once it is made
  const char *today = "030526";  // Thursday 5 March 2026, the fixture's clock
  std::string saved_path;

  static int no_weekends() { return 0; }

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
    saved_path = getenv("PATH") ? getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    task_folder_close(&folder);
    calendar_close(&calendar);
    resource_close(&resources);
    while (close_window()) {
    }
    stop_message_shots();
    stop_memory_screen();
    DataDirTest::TearDown();
  }

  void keys(const std::vector<int> &codes) {
    for (int key : codes) keyboard_queue_key(key);
  }
  static std::vector<int> text_keys(const char *typed) {
    std::vector<int> codes;
    for (; *typed; ++typed) codes.push_back(static_cast<unsigned char>(*typed));
    return codes;
  }
  // The report file form: a name, then F6; an empty name is the printer.
  static std::vector<int> file_named(const char *name) {
    std::vector<int> codes(name, name + strlen(name));
    codes.push_back(KEY_F6);
    return codes;
  }
  std::string file_text(const std::string &name) {
    std::vector<unsigned char> bytes = read_file_bytes(path(name));
    return std::string(bytes.begin(), bytes.end());
  }

  // Puts `script` (a shell script body) first on PATH as `lp`, in bin/.
  void install_spooler(const std::string &script) {
    mkdir(path("bin").c_str(), 0755);
    std::string text = "#!/bin/sh\n" + script;
    write_file_bytes(path("bin/lp"), std::vector<unsigned char>(text.begin(), text.end()));
    chmod(path("bin/lp").c_str(), 0755);
    setenv("PATH", (path("bin") + ":" + saved_path).c_str(), 1);
  }
  // A spooler that takes every job: its arguments to lp.args, its bytes to
  // lp.out.
  void install_accepting_spooler() {
    install_spooler("echo \"$*\" > '" + path("lp.args") + "'\ncat > '" + path("lp.out") + "'\n");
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

  // A task of `into` with every field given; blank dates stay blank.
  struct TaskFields {
    uint32_t number;
    const char *assigned, *description, *priority;
    const char *reported, *start, *deadline, *completed;
    const char *budgeted, *worked;
    bool tagged;
    char memo_mark = ' ';
  };
  void add_task(TaskFolder *into, const TaskFields &f) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = f.tagged ? TASK_TAGGED : 0;
    SET_TEXT(task.recorded_by, "CLERK");
    SET_TEXT(task.project_id, "PRJ01");
    SET_TEXT(task.systems_affected, "LEDGER");
    SET_TEXT(task.assigned_to, f.assigned);
    SET_TEXT(task.description, f.description);
    SET_TEXT(task.priority, f.priority);
    SET_TEXT(task.date_reported, f.reported);
    SET_TEXT(task.start_date, f.start);
    SET_TEXT(task.deadline, f.deadline);
    SET_TEXT(task.date_completed, f.completed);
    SET_TEXT(task.hours_budgeted, f.budgeted);
    SET_TEXT(task.hours_worked, f.worked);
    task.task_number = f.number;
    task.memo_mark = f.memo_mark;
    ASSERT_GT(task_add(into, dir.c_str(), &task), 0);
  }
  // Writes `text` as the memo file of the task numbered `number` in `into`.
  void add_memo(TaskFolder *into, uint32_t number, const std::string &text) {
    TaskRecord task{};
    task.task_number = number;
    int fd = open_data_file(dir.c_str(), task_memo_name(into, &task), MEMO_EXTENSION, OPEN_REWRITE);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(file_write(fd, text.data(), static_cast<long>(text.size())), static_cast<long>(text.size()));
    ASSERT_EQ(file_close(fd), 0);
  }

  // A fixed data set: four people (one tagged) with this year's calendars,
  // 70 tasks in WORK and 20 in PLAN over every state and field, memos on
  // every seventh task of WORK. Enough tasks for page breaks and group breaks.
  void add_standard_data() {
    static const char *const people[] = {"ADAMS", "JONES", "LEE", "SMITH"};
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(add_person(people[i], i == 2));
    ASSERT_NO_FATAL_FAILURE(add_tasks(&folder, 70, 100, true));
    ASSERT_EQ(task_folder_flush(&folder), 0);
    ASSERT_EQ(task_folder_create(dir.c_str(), "PLAN", "BBB"), 0);
    TaskFolder plan;
    task_folder_init(&plan);
    ASSERT_EQ(task_folder_open(&plan, dir.c_str(), "PLAN"), 0);
    ASSERT_NO_FATAL_FAILURE(add_tasks(&plan, 20, 500, false));
    ASSERT_EQ(task_folder_close(&plan), 0);
  }
  static std::string memo_text(uint32_t n) {
    std::string text;
    for (int line = 0; line < 45; ++line) {
      char row[56];
      snprintf(row, sizeof row, "%-55.55s", ("Memo " + std::to_string(n) + " line " + std::to_string(line)).c_str());
      text += row;
    }
    return n % 2 ? text.substr(0, 700) : text;  // some memos end early
  }
  void add_tasks(TaskFolder *into, int count, uint32_t first, bool memos) {
    static const char *const assignees[] = {"ADAMS", "JONES", "LEE", "SMITH", "NOBODY"};
    static const char *const starts[] = {"030226", "030626", "031626", "", "040126"};
    static const char *const deadlines[] = {"030926", "032726", "030126", "", "061526", "043026"};
    char description[64], budgeted[16], worked[16];
    for (int i = 0; i < count; ++i) {
      snprintf(description, sizeof description, "Task %d of the fixture, %s", i, i % 3 ? "open" : "urgent");
      snprintf(budgeted, sizeof budgeted, "%7.2f", 4.0 + (i * 7) % 40);
      snprintf(worked, sizeof worked, "%7.2f", (i * 3) % 9 + 0.25);
      TaskFields f = {first + static_cast<uint32_t>(i),
                      assignees[i % 5],
                      description,
                      i % 4 == 0 ? "1" : i % 4 == 1 ? "2" : "3",
                      i % 2 ? "022026" : "030126",
                      starts[i % 5],
                      deadlines[i % 6],
                      i % 9 == 4 ? "030326" : "",
                      budgeted,
                      i % 11 == 5 ? "" : worked,
                      i % 8 == 3};
      if (memos && i % 7 == 0) {
        f.memo_mark = '+';
        ASSERT_NO_FATAL_FAILURE(add_memo(into, f.number, memo_text(f.number)));
      }
      ASSERT_NO_FATAL_FAILURE(add_task(into, f));
    }
  }
};
