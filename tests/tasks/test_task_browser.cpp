// The task browser and the task form on the memory console: keys are queued,
// the browser runs until its Esc, and the folder is read back and checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_files.h"
#include "data_dir_fixture.h"
#include "platform/serial_port.h"
#include "pty_pair.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/text_helpers.h"
#include "tasks/folder_check.h"
#include "tasks/screens/task_browser.h"
#include "tasks/task_folder.h"
#include "ui/dialer.h"
#include "ui/form.h"
#include "ui/menu_bar.h"
#include "ui/ui_fixture.h"

namespace {

class TaskBrowserTest : public DataDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(false));
    clock_frozen = 1;
    set_enter_mode(1);
    load_configuration();
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_create(dir.c_str(), "INBASKET", "AAA"), 0);
    ASSERT_NO_FATAL_FAILURE(reopen());
  }
  void TearDown() override {
    task_folder_close(&folder);
    stop_memory_screen();
    DataDirTest::TearDown();
  }
  TaskFolder folder;
  char today[7] = "030526";
  void reopen() { ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "INBASKET"), 0); }
  void keys(std::initializer_list<int> codes) {
    for (int code : codes) keyboard_queue_key(code);
  }
  void type(const char *text) {
    for (const char *p = text; *p; ++p) keyboard_queue_key(static_cast<unsigned char>(*p));
  }
  // Runs the browser over the queued keys and an Esc that leaves it.
  void browse() {
    keyboard_queue_key(KEY_ESC);
    run_task_browser(&folder, today);
  }
  // Adds a task from the defaults with this description.
  void queue_add(const char *description) {
    keys({KEY_INS});
    for (int i = 0; i < 11; ++i) keyboard_queue_key(KEY_DOWN);  // to the description
    type(description);
    keys({KEY_F6});
  }
  void expect_sound() {
    ASSERT_EQ(task_folder_close(&folder), 0);  // the check opens the file exclusively
    FolderCheck check;
    EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &check), CHECK_SOUND) << check.message;
    ASSERT_NO_FATAL_FAILURE(reopen());
  }
  TaskRecord task_at(int record) {
    TaskRecord task;
    EXPECT_NE(read_task(&folder, record, &task), -1);
    return task;
  }
};

TEST_F(TaskBrowserTest, AddingTheFirstTaskTakesTheDefaultsTodayAndTheNextNumber) {
  queue_add("Fix printer");
  browse();
  EXPECT_EQ(+folder.header.task_count, 1);
  TaskRecord task = task_at(1);
  EXPECT_EQ(std::string(task.hours_worked), "   0.00");
  EXPECT_EQ(std::string(task.date_reported), "030526");
  EXPECT_EQ(std::string(task.description, 11), "Fix printer");
  EXPECT_EQ(std::string(task.assigned_to), "            ");
  EXPECT_EQ(static_cast<uint32_t>(task.task_number), 1u);
  expect_sound();
}

TEST_F(TaskBrowserTest, CancellingAnAddLeavesCountListsAndCounterAsTheyWere) {
  queue_add("First");
  keys({KEY_INS, KEY_ESC, ' '});  // the form's Esc, then the alert's key
  browse();
  EXPECT_EQ(+folder.header.task_count, 1);
  EXPECT_EQ(counters.task_number_counter, 1u);
  queue_add("Second");
  browse();
  EXPECT_EQ(static_cast<uint32_t>(task_at(2).task_number), 2u);  // the cancelled number came back
  expect_sound();
}

TEST_F(TaskBrowserTest, DeletingTheLastAndTheOnlyTaskKeepsTheListsSound) {
  queue_add("One");
  queue_add("Two");
  queue_add("Three");
  keys({KEY_END, KEY_DEL, 'Y'});
  browse();
  EXPECT_EQ(+folder.header.task_count, 2);
  expect_sound();
  keys({KEY_DEL, 'Y', KEY_DEL, 'Y'});
  browse();
  EXPECT_EQ(+folder.header.task_count, 0);
  expect_sound();
}

TEST_F(TaskBrowserTest, TagAllDeleteTaggedAndCloseTagged) {
  for (const char *d : {"A", "B", "C", "D"}) queue_add(d);
  keys({'T', KEY_DOWN, 3});  // tag one, close the tagged
  browse();
  int closed = 0;
  for (int r = 1; r <= 4; ++r) closed += std::string(task_at(r).date_completed) == "030526";
  EXPECT_EQ(closed, 1);
  keys({20, 25, 'Y'});  // tag all, delete all tagged
  browse();
  EXPECT_EQ(+folder.header.task_count, 0);
  expect_sound();
}

TEST_F(TaskBrowserTest, SearchFindsANameInAnyCaseAndTheNumberAsShown) {
  queue_add("call Smith");
  queue_add("other");
  keys({KEY_HOME, KEY_CTRL_F5});
  type("SMITH");
  keys({KEY_F6});
  browse();
  EXPECT_EQ(std::string(task_at(folder.current_record).description, 10), "call Smith");
  keys({KEY_CTRL_F5});
  type("0000000002");
  keys({KEY_F6});
  browse();
  EXPECT_EQ(static_cast<uint32_t>(task_at(folder.current_record).task_number), 2u);
}

TEST_F(TaskBrowserTest, ChangingTheDeadlineRelinksAndAFailedWriteIsReported) {
  queue_add("Early");
  queue_add("Late");
  browse();
  // Give the highlighted task a deadline: it moves in the deadline order.
  config.default_sort_order = SORT_DEADLINE;
  keys({KEY_HOME, KEY_ENTER});
  for (int i = 0; i < 9; ++i) keyboard_queue_key(KEY_DOWN);  // to the deadline
  type("030126");
  keys({KEY_F6});
  browse();
  expect_sound();
  // A write that fails meanwhile is reported, and the folder stays repairable.
  fault_fail_nth_write(1);
  queue_add("Third");
  keys({' ', ' '});
  browse();
  fault_reset();
  FolderCheck check;
  task_folder_close(&folder);
  EXPECT_NE(repair_folder_file(dir.c_str(), "INBASKET.TSK", &check), CHECK_UNREADABLE) << check.message;
  ASSERT_NO_FATAL_FAILURE(reopen());
}

// F8 on the highlighted task dials the number between its two "#" through
// the modem (a pseudo-terminal on COM1); leaving the list leaves nothing to dial.
TEST_F(TaskBrowserTest, F8DialsTheNumberInTheHighlightedDescription) {
  PtyPair modem;
  ASSERT_TRUE(modem.ok());
  serial_set_device(0, modem.slave.c_str());
  dialer_init('1', config.primary_dialing_prefix, config.secondary_dialing_prefix, config.hangup_sequence);
  queue_add("Call #555-1234# about the toner");
  keys({KEY_F8, ' '});  // the blank ends "Dialing - Any Key to Continue"
  browse();
  EXPECT_EQ(modem.received(), "ATDT5551234;\rATH\r");
  EXPECT_EQ(dial_number_source, nullptr);
  dialer_shutdown();
  serial_set_device(0, nullptr);
}

}  // namespace

namespace {

TEST_F(TaskBrowserTest, CtrlVMovesTheTaggedTasksOutAndTheListKeepsTheRest) {
  ASSERT_EQ(task_folder_create(dir.c_str(), "B", "AAB"), 0);
  for (const char *d : {"A", "B", "C"}) queue_add(d);
  keys({KEY_HOME, 'T', KEY_DOWN, 'T', 22, 'B', KEY_ENTER, ' '});  // tag two, move them to B, answer the alert
  browse();
  EXPECT_EQ(+folder.header.task_count, 1);
  EXPECT_EQ(file_length(path("B.CPY")), 2 * 185L);
  expect_sound();
}

}  // namespace
