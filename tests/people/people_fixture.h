// Shared set-up of the people tests: a temporary data directory, the virtual
// clock, the memory console (for the questions and alerts), and another
// process that holds a file the way a second copy of the program would.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "people/calendar.h"
#include "people/resources.h"
#include "people/screens/people_files.h"
#include "people/screens/personnel_commands.h"
#include "people/screens/resource_browser.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "data_dir_fixture.h"
#include "held_file.h"
#include "test_support.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "ui/screen_shot.h"
#include "config/config_files.h"

class PeopleTest : public DataDirTest {
 protected:
  ConfigRecord config{};  // TSK.CFG as the test loads it
  CalendarFile calendar;
  ResourceDatabase resources;
  // The people files as the program hands them to its screens, as of today.
  PeopleFiles files() { return PeopleFiles{data_directory, &calendar, &resources, clock_today()}; }
  // Available hours from first to last, counted from today.
  double available(int head, DayNumber first, DayNumber last) {
    ClockDate now = clock_today();
    return calendar_available_hours(&calendar, head, first, last,
                                    day_number_of(now.year - 1900, now.month, now.day));
  }
  void SetUp() override {
    alarm(30);  // a question waiting for keys that never come fails the test
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
    keyboard_clear();
    init_screen(2, 1, 0xB0, 0);
  }
  void TearDown() override {
    calendar_close(&calendar);
    resource_close(&resources);
    while (top_window) close_window();
    shutdown_screen();
    console_close();
    keyboard_clear();
    DataDirTest::TearDown();
    alarm(0);
  }
  // A text field filled as the form fills it: the text, blanks to its width.
  static void set_text(char *field, size_t size, const char *text) {
    memset(field, ' ', size - 1);
    memcpy(field, text, strlen(text));
    field[size - 1] = 0;
  }
  // Allocates a person in the open database and links it into the list.
  int add_person(const char *department, const char *name, const char *phone = "",
                        const char *street = "") {
    int record = record_file_allocate(resources.file);
    EXPECT_GT(record, 0);
    ResourceRecord person;
    init_resource_head(&person);
    set_text(person.name, sizeof person.name, name);
    strcpy(person.department, department);
    set_text(person.phone, sizeof person.phone, phone);
    set_text(person.street, sizeof person.street, street);
    person.serial = record;
    EXPECT_GE(record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE), 0);
    EXPECT_EQ(resource_insert(&resources, record, &person), 0);
    return record;
  }
};

// The people screens on the memory console with a mouse: CALENDAR.DB (made
// on 5 March 2026, closed on weekends), RES.DB and the counter files open.
// Screens are looked at while their key loop waits: every F1 pressed takes
// a shot of the screen (the help viewer is the test's).
class PeopleScreenTest : public PeopleTest {
 protected:
  using Keys = std::vector<int>;
  static inline std::vector<ScreenShot> *shots_taken = nullptr;
  static inline std::vector<Keys> stages;
  static inline size_t next_stage = 0;
  static inline std::vector<std::function<void()>> *steps_taken = nullptr;
  std::vector<ScreenShot> shots;
  // Run by the F1 press of the same number, after its shot (a click is only
  // looked at once no key is waiting).
  std::vector<std::function<void()>> at_help;
  static int answer_no() { return 0; }
  static void take_shot(const char *help_id) { record_help_shot(*shots_taken, *steps_taken, help_id); }
  void SetUp() override {
    alarm(30);
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_EQ(console_open(CONSOLE_MEMORY, true), 0);
    keyboard_clear();
    init_screen(2, 1, 0xB0, 1);
    shots_taken = &shots;
    steps_taken = &at_help;
    stages.clear();
    next_stage = 0;
    add_bar_zone(80, 1, 80, 1, capture_zone, "", 0);
    help_viewer = take_shot;
    help_id_provider = [] { return current_help_id; };
    load_configuration(data_directory, &config);
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  }
  void TearDown() override {
    clear_bar_zones();
    mouse_released();
    help_viewer = nullptr;
    help_id_provider = nullptr;
    current_help_id = nullptr;
    shutdown_requested = 0;
    pending_menu_key = 0;
    PeopleTest::TearDown();
  }
  // A click on the capture zone, taken when the queued keys have run out:
  // the screen is recorded (in whatever waits: a browser, an alert, which
  // the click also ends, or a question, which ignores it) and the next
  // stage's keys are queued.
  static void arm_capture() {
    clock_advance_ms(600);
    mouse_feed_click(80, 1, 0);
  }
  static void capture_zone(void *, const char *, int, int, int) {
    shots_taken->push_back(take_screen_shot("(capture)"));
    if (next_stage < stages.size()) {
      for (int key : stages[next_stage]) keyboard_queue_key(key);
      if (++next_stage < stages.size()) arm_capture();
    }
  }
  // Queues `first`; each later stage is queued after a capture.
  static void script(const Keys &first, const std::vector<Keys> &later) {
    for (int key : first) keyboard_queue_key(key);
    stages = later;
    next_stage = 0;
    if (!stages.empty()) arm_capture();
  }
  // The personnel commands on the fixture's files.
  void run_browser() {
    PeopleFiles people = files();
    resource_browse(&people);
  }
  void purge_calendars() {
    PeopleFiles people = files();
    calendar_purge_command(&people);
  }
  void company_calendar() {
    PeopleFiles people = files();
    organization_calendar(&people);
  }
  void reindex_people() {
    PeopleFiles people = files();
    resource_reindex(&people);
  }
  static Keys text(const char *typed) {
    Keys out;
    for (; *typed; ++typed) out.push_back(static_cast<unsigned char>(*typed));
    return out;
  }
  static void keys(std::initializer_list<int> codes) {
    for (int code : codes) keyboard_queue_key(code);
  }
  static void type(const char *text) {
    for (; *text; ++text) keyboard_queue_key(static_cast<unsigned char>(*text));
  }
  // A left click at a screen cell, past the pause the key reader keeps.
  static void click(int column, int row) {
    clock_advance_ms(600);
    mouse_feed_click(column, row, 0);
  }
};

inline std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
