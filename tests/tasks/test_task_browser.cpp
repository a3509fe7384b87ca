// The task browser and the task form on the memory console: keys are queued,
// the browser runs until its Esc, and the folder is read back and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "data_dir_fixture.h"
#include "held_file.h"
#include "platform/serial_port.h"
#include "pty_pair.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/text_helpers.h"
#include "tasks/folder_check.h"
#include "tasks/screens/task_browser.h"
#include "tasks/screens/task_lines.h"
#include "tasks/task_folder.h"
#include "ui/dialer.h"
#include "ui/form.h"
#include "ui/menu_bar.h"
#include "ui/message_shots.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

// The reports' settings without command-line options, for Ctrl-P.
const ReportSettings REPORT_SETTINGS{1, 1, static_cast<char>(0xC4)};

class TaskBrowserTest : public DataDirTest {
 protected:
  // The task number counter as SYS.CFG holds it.
  uint32_t stored_task_counter() const {
    std::vector<unsigned char> bytes = read_file_bytes(path("SYS.CFG"));
    CounterFile file{};
    if (bytes.size() != sizeof file) return COUNTER_FAILED;
    memcpy(&file, bytes.data(), sizeof file);
    return file.task_number_counter;
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    shots_taken = &shots;
    steps_taken = &at_help;
    help_viewer = take_shot;
    help_id_provider = [] { return current_help_id; };
    clock_frozen = 1;
    set_enter_mode(1);
    load_configuration(data_directory, &config);
    memset(search_string, ' ', sizeof search_string - 1);  // kept for the whole run
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_create(dir.c_str(), "INBASKET", "AAA"), 0);
    ASSERT_NO_FATAL_FAILURE(reopen());
  }
  void TearDown() override {
    stop_message_shots();
    config.default_sort_order = SORT_PRIORITY;
    task_folder_close(&folder);
    stop_memory_screen();
    DataDirTest::TearDown();
  }
  TaskFolder folder;
  char today[7] = "030526";
  // F1 in the browser takes a shot of the screen, then runs the step of the
  // same number (a click is only looked at once no key is waiting).
  std::vector<ScreenShot> shots;
  std::vector<std::function<void()>> at_help;
  static inline std::vector<ScreenShot> *shots_taken = nullptr;
  static inline std::vector<std::function<void()>> *steps_taken = nullptr;
  static void take_shot(const char *help_id) { record_help_shot(*shots_taken, *steps_taken, help_id); }
  // A step that clicks a screen cell, lets the browser's zone take it, and
  // queues a key the browser ignores (the click acts before it) and `then`.
  static std::function<void()> clicking(int column, int row, std::vector<int> then) {
    return [column, row, then] {
      clock_advance_ms(600);
      mouse_feed_click(column, row, 0);
      EXPECT_EQ(read_key(), MOUSE_WINDOW_ZONE);
      keyboard_queue_key(MOUSE_MISS);
      for (int key : then) keyboard_queue_key(key);
    };
  }
  // Writes task number n straight into the folder, linked by the folder's
  // own lists, with this description and flags.
  void put_task(uint32_t number, const char *description, unsigned char flags = 0) {
    TaskRecord task;
    init_header_record(&task);
    memcpy(task.description, description, strlen(description));
    memcpy(task.hours_worked, "   0.00", 7);
    memcpy(task.date_reported, today, 6);
    task.flags = flags;
    task.task_number = number;
    int r = record_file_allocate(folder.file);
    ASSERT_GT(r, 0);
    ASSERT_EQ(task_link_all(&folder, r, &task), 0);
    folder.header.task_count = static_cast<int16_t>(folder.header.task_count + 1);
    ASSERT_EQ(task_folder_write_header(&folder), 0);
  }
  void put_tasks(int count) {
    for (int n = 1; n <= count; ++n) ASSERT_NO_FATAL_FAILURE(put_task(n, ("Task " + std::to_string(n)).c_str()));
  }
  // The list row (1..15) highlighted in a shot, 0 when none; list row r
  // stands on screen row r + LIST_SCREEN_ROW.
  static int highlighted_row(const ScreenShot &shot) {
    for (int row = 1; row <= LIST_ROWS; ++row) {
      int attribute = shot.attr(3, row + LIST_SCREEN_ROW);
      if (attribute == 0x5E || attribute == 0x70) return row;
    }
    return 0;
  }
  // The shot highlights list row `row`, which shows `task`.
  static void expect_highlight(const ScreenShot &shot, int row, const char *task) {
    EXPECT_EQ(highlighted_row(shot), row);
    EXPECT_EQ(row_description(shot, row), task);
  }
  static std::string row_description(const ScreenShot &shot, int row) {
    std::string text = shot.row_text(row + LIST_SCREEN_ROW);
    size_t at = text.find("Task ");
    return at == std::string::npos ? "" : text.substr(at, text.find_first_of(" ", at + 5) - at);
  }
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
    run_task_browser(&folder, data_directory, today, DEFAULT_SYSTEMS_LABEL, &config, &REPORT_SETTINGS);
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

// The label the browser is given (option -S) heads the systems column and
// names the systems field in the task form.
TEST_F(TaskBrowserTest, TheGivenSystemsLabelHeadsTheColumnAndPromptsInTheForm) {
  ASSERT_NO_FATAL_FAILURE(put_task(1, "Task 1"));
  int16_t format = config.default_display_format;
  config.default_display_format = FORMAT_SYSTEMS;
  keys({KEY_F1, KEY_INS, KEY_F1, KEY_ESC, ' '});  // list shot, form shot, cancel and its alert
  keyboard_queue_key(KEY_ESC);
  run_task_browser(&folder, data_directory, today, "Dept", &config, &REPORT_SETTINGS);
  config.default_display_format = format;
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NE(shots[0].row_text(7).find("Dept"), std::string::npos);
  EXPECT_EQ(shots[0].row_of("Systems Affected"), 0);
  EXPECT_GT(shots[1].row_of("Dept            : ["), 0);
}

TEST_F(TaskBrowserTest, CancellingAnAddLeavesCountListsAndCounterAsTheyWere) {
  queue_add("First");
  keys({KEY_INS, KEY_ESC, ' '});  // the form's Esc, then the alert's key
  browse();
  EXPECT_EQ(+folder.header.task_count, 1);
  EXPECT_EQ(stored_task_counter(), 1u);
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

TEST_F(TaskBrowserTest, DeleteTaggedRemovesOnlyTheTaggedTasks) {
  config.default_sort_order = SORT_TASK;
  put_task(1, "Task 1", TASK_TAGGED);  // tagged before the browser opened
  for (uint32_t n = 2; n <= 5; ++n) put_task(n, "Task");
  // Untag task 1, tag tasks 3 and 5, delete the tagged.
  keys({KEY_HOME, 't', KEY_DOWN, KEY_DOWN, 't', KEY_END, 't', 25, 'Y'});
  browse();
  EXPECT_EQ(folder.header.task_count, 3);
  std::vector<uint32_t> left;
  TaskRecord header = task_at(0);
  for (int r = header.next_link[SORT_TASK]; r > 0; r = task_at(r).next_link[SORT_TASK])
    left.push_back(static_cast<uint32_t>(task_at(r).task_number));
  EXPECT_EQ(left, (std::vector<uint32_t>{1, 2, 4}));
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
  EXPECT_EQ(dial_source(), nullptr);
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

TEST_F(TaskBrowserTest, AnEmptyFolderShowsItsHeadingsAndNoTasks) {
  int beeps = console_beep_count();
  // Keys that need a task do nothing; the bulk keys beep.
  keys({KEY_DOWN, KEY_UP, KEY_ENTER, KEY_DEL, KEY_END, 't', KEY_F10, KEY_F1, KEY_F5, 20, 25});
  browse();
  ASSERT_EQ(shots.size(), 1u);
  const ScreenShot &shot = shots[0];
  EXPECT_EQ(shot.text(2, 6, 28), "Project    Task    Sta- Pri-");
  EXPECT_NE(shot.row_text(7).find("Description"), std::string::npos);
  EXPECT_EQ(shot.text(67, 24, 11), "    0 Tasks");
  EXPECT_EQ(highlighted_row(shot), 0);
  EXPECT_FALSE(shot.shows("Task Details"));
  EXPECT_EQ(console_beep_count() - beeps, 3 * 2);  // a double beep each
  EXPECT_EQ(folder.header.task_count, 0);
  expect_sound();
}

TEST_F(TaskBrowserTest, TagMarkIsBangOnlyForTaggedNewTasks) {
  config.default_sort_order = SORT_TASK;
  put_task(1, "Task 1", TASK_TAGGED | TASK_NEW);
  put_task(2, "Task 2", TASK_TAGGED);
  put_task(3, "Task 3", TASK_NEW);
  put_task(4, "Task 4");
  keys({KEY_F1});
  browse();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].chr(1, 1 + LIST_SCREEN_ROW), '!');
  EXPECT_EQ(shots[0].chr(1, 2 + LIST_SCREEN_ROW), 0x10);
  EXPECT_EQ(shots[0].chr(1, 3 + LIST_SCREEN_ROW), ' ');
  EXPECT_EQ(shots[0].chr(1, 4 + LIST_SCREEN_ROW), ' ');
  EXPECT_EQ(shots[0].text(67, 24, 11), "    4 Tasks");
}

TEST_F(TaskBrowserTest, ScrollingAtRowsOneAndFifteen) {
  config.default_sort_order = SORT_TASK;
  put_tasks(20);
  std::vector<int> sequence = {KEY_HOME};
  for (int i = 0; i < 14; ++i) sequence.push_back(KEY_DOWN);
  sequence.push_back(KEY_F1);  // 0: task 15 on row 15
  sequence.push_back(KEY_DOWN);
  sequence.push_back(KEY_F1);  // 1: the list scrolled up by one
  for (int i = 0; i < 14; ++i) sequence.push_back(KEY_UP);
  sequence.push_back(KEY_F1);  // 2: task 2 on row 1
  sequence.push_back(KEY_UP);
  sequence.push_back(KEY_F1);  // 3: scrolled down, task 1 on row 1
  sequence.push_back(KEY_UP);
  sequence.push_back(KEY_F1);  // 4: the top: nothing moves
  for (int key : sequence) keyboard_queue_key(key);
  browse();
  ASSERT_EQ(shots.size(), 5u);
  expect_highlight(shots[0], 15, "Task 15");
  expect_highlight(shots[1], 15, "Task 16");
  EXPECT_EQ(row_description(shots[1], 1), "Task 2");
  expect_highlight(shots[2], 1, "Task 2");
  expect_highlight(shots[3], 1, "Task 1");
  EXPECT_EQ(row_description(shots[3], 15), "Task 15");
  expect_highlight(shots[4], 1, "Task 1");
}

TEST_F(TaskBrowserTest, EndOnThirtyTasksStandsOnRowEleven) {
  config.default_sort_order = SORT_TASK;
  put_tasks(30);
  keys({KEY_END, KEY_F1, KEY_PGUP, KEY_F1, KEY_HOME, KEY_F1});
  browse();
  ASSERT_EQ(shots.size(), 3u);
  expect_highlight(shots[0], 11, "Task 30");
  EXPECT_EQ(row_description(shots[0], 1), "Task 20");
  for (int row = 12; row <= LIST_ROWS; ++row) EXPECT_EQ(row_description(shots[0], row), "") << row;
  // PgUp goes back 14 tasks, to task 16, shown with ten above it.
  expect_highlight(shots[1], 11, "Task 16");
  expect_highlight(shots[2], 1, "Task 1");
}

TEST_F(TaskBrowserTest, ClicksChooseRowsAndTheFirstFiveColumnsTag) {
  config.default_sort_order = SORT_TASK;
  put_tasks(5);
  // A click on row 3 in the description, one on row 4 in column 3 (tags),
  // one on row 2 in column 6 (no tag), one on the current row (the form).
  at_help = {clicking(40, 3 + LIST_SCREEN_ROW, {KEY_F1}), clicking(3, 4 + LIST_SCREEN_ROW, {KEY_F1}),
             clicking(6, 2 + LIST_SCREEN_ROW, {KEY_F1}),
             clicking(40, 2 + LIST_SCREEN_ROW, {KEY_F1, KEY_ESC, ' ', KEY_ESC}), nullptr};
  keys({KEY_F1});
  // The last step's Esc leaves it.
  run_task_browser(&folder, data_directory, today, DEFAULT_SYSTEMS_LABEL, &config, &REPORT_SETTINGS);
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(highlighted_row(shots[1]), 3);
  EXPECT_EQ(highlighted_row(shots[2]), 4);
  EXPECT_EQ(shots[2].chr(1, 4 + LIST_SCREEN_ROW), 0x10);
  EXPECT_EQ(highlighted_row(shots[3]), 2);
  EXPECT_EQ(shots[3].chr(1, 2 + LIST_SCREEN_ROW), ' ');
  EXPECT_TRUE(shots[4].shows("Task Details"));
  for (int r = 1; r <= 5; ++r) EXPECT_EQ((task_at(r).flags & TASK_TAGGED) != 0, r == 4) << r;
  expect_sound();
}

TEST_F(TaskBrowserTest, RepeatedSearchStopsAtTheLastMatchWithoutWrapping) {
  config.default_sort_order = SORT_TASK;
  uint32_t number = 0;
  for (const char *d : {"alpha", "beta mark", "gamma", "delta MARK", "epsilon"}) put_task(++number, d);
  start_message_shots();
  keys({KEY_HOME, KEY_CTRL_F5});
  type("mark");
  keys({KEY_F6, KEY_F1, KEY_F5, KEY_F1, KEY_F5, ' ', KEY_F1});
  browse();
  stop_message_shots();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(highlighted_row(shots[0]), 2);
  EXPECT_EQ(highlighted_row(shots[1]), 4);
  EXPECT_EQ(highlighted_row(shots[2]), 4);  // not back to the first match
  EXPECT_TRUE(some_shot_shows("No Match Found"));
  EXPECT_EQ(+task_at(folder.current_record).task_number, 4u);
}

// A write that fails in the middle of an action: the alert shows, and once
// the disk is back the folder is sound, or the list rebuild makes it so,
// with its count matching the tasks its lists hold.
class TaskBrowserFaults : public TaskBrowserTest {
 protected:
  void fresh_folder(int tasks) {
    task_folder_close(&folder);
    delete_data_file(dir.c_str(), "INBASKET", "TSK");
    ASSERT_EQ(task_folder_create(dir.c_str(), "INBASKET", "AAA"), 0);
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NO_FATAL_FAILURE(put_tasks(tasks));
    ASSERT_EQ(task_folder_flush(&folder), 0);
  }
  // Closes the folder with the fault gone; CHECK_SOUND, or the outcome of
  // the check before a repair that must leave it sound.
  int settle() {
    fault_reset();
    EXPECT_EQ(task_folder_close(&folder), 0);
    FolderCheck check;
    int outcome = check_folder_file(dir.c_str(), "INBASKET.TSK", &check);
    if (outcome != CHECK_SOUND) {
      ADD_FAILURE() << check.message;
      repair_folder_file(dir.c_str(), "INBASKET.TSK", &check);
      EXPECT_EQ(check_folder_file(dir.c_str(), "INBASKET.TSK", &check), CHECK_SOUND) << check.message;
    }
    reopen();
    return outcome;
  }
};

TEST_F(TaskBrowserFaults, AFailedDeleteIsShownAndTheListsStayRepairable) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(fresh_folder(3));
    start_message_shots();
    fault_fail_nth_write(n);
    keys({KEY_HOME, KEY_DOWN, KEY_DEL, 'Y', ' '});
    browse();
    stop_message_shots();
    bool shown = some_shot_shows("Disk Write Error - Changes Not Saved");
    if (n == 1) {
      EXPECT_TRUE(shown) << "the count is written at once";
    }
    settle();
    if (!shown) {
      EXPECT_EQ(folder.header.task_count, 2);
    }
  }
}

// Delete all tagged, and Del, with the n-th write or sync failing: either
// "Changes Not Saved" is shown and the folder file and every memo are as they
// were, or the tasks are gone with their memos and the others keep theirs.
TEST_F(TaskBrowserFaults, DeletingIsWholeOrNothingWithEveryMemo) {
  struct Case {
    const char *what;
    void (*arm)(int);
    std::vector<int> keys;
    std::vector<uint32_t> doomed;
  } const cases[] = {
      {"tagged, write", fault_fail_nth_write, {25, 'Y', ' '}, {1, 3, 5}},
      {"tagged, sync", fault_fail_nth_sync, {25, 'Y', ' '}, {1, 3, 5}},
      {"Del, write", fault_fail_nth_write, {KEY_HOME, KEY_DEL, 'Y', ' '}, {1}},
      {"Del, sync", fault_fail_nth_sync, {KEY_HOME, KEY_DEL, 'Y', ' '}, {1}},
  };
  config.default_sort_order = SORT_TASK;
  for (const Case &c : cases) {
    int refused = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(n));
      ASSERT_NO_FATAL_FAILURE(fresh_folder(0));
      for (uint32_t t = 1; t <= 6; ++t) {
        ASSERT_NO_FATAL_FAILURE(put_task(t, "Task", t % 2 ? TASK_TAGGED : 0));
        std::string memo = "memo of " + std::to_string(t);
        write_file_bytes(path(memo_file_name("AAA", t) + std::string(".") + MEMO_EXTENSION),
                         std::vector<unsigned char>(memo.begin(), memo.end()));
      }
      ASSERT_EQ(task_folder_flush(&folder), 0);
      std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
      start_message_shots();
      c.arm(n);
      for (int key : c.keys) keyboard_queue_key(key);
      browse();
      stop_message_shots();
      fault_reset();
      bool refused_now = some_shot_shows("Disk Write Error - Changes Not Saved");
      for (uint32_t t = 1; t <= 6; ++t) {
        bool gone = !refused_now && std::count(c.doomed.begin(), c.doomed.end(), t);
        EXPECT_EQ(file_exists(path(memo_file_name("AAA", t) + std::string(".") + MEMO_EXTENSION)), !gone) << "memo " << t;
      }
      if (refused_now) {
        ++refused;
        ASSERT_EQ(task_folder_close(&folder), 0);
        EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
        reopen();
      } else {
        EXPECT_EQ(folder.header.task_count, 6 - static_cast<int>(c.doomed.size()));
      }
      EXPECT_EQ(settle(), CHECK_SOUND);
      if (!refused_now) break;
    }
    EXPECT_GT(refused, 0) << c.what;
  }
}

// A memo that another program holds cannot be deleted with its task: the
// user is told, and it stays on disk.
TEST_F(TaskBrowserTest, AMemoThatCannotBeDeletedIsSaid) {
  put_task(1, "Task 1", TASK_TAGGED);
  std::string memo = memo_file_name("AAA", 1) + std::string(".") + MEMO_EXTENSION;
  write_file_bytes(path(memo), {'m'});
  HeldFile reader(dir, memo.c_str());
  ASSERT_TRUE(reader.holding);
  start_message_shots();
  keys({25, 'Y', ' '});
  browse();
  stop_message_shots();
  EXPECT_TRUE(some_shot_shows("Memo File Could Not Be Deleted"));
  EXPECT_EQ(folder.header.task_count, 0);
  EXPECT_TRUE(file_exists(path(memo)));
}

TEST_F(TaskBrowserFaults, AFailedChangeIsShownAndTheListsStayRepairable) {
  // Write 1 is the change's record: refused, the task stays as it was.
  // Write 2 is the change's page (all three tasks share it): the change
  // stays in the cache and reaches the disk later.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(fresh_folder(3));
    config.default_sort_order = SORT_DEADLINE;
    start_message_shots();
    fault_fail_nth_write(n);
    keys({KEY_END, KEY_ENTER});
    for (int i = 0; i < 9; ++i) keyboard_queue_key(KEY_DOWN);  // to the deadline
    type("030126");
    keys({KEY_F6, ' '});
    browse();
    stop_message_shots();
    EXPECT_TRUE(some_shot_shows("Disk Write Error - Changes Not Saved"));
    EXPECT_EQ(settle(), CHECK_SOUND);
    EXPECT_EQ(folder.header.task_count, 3);
    TaskRecord header = task_at(0);
    bool changed = false;
    for (int at = header.next_link[SORT_DEADLINE]; at > 0; at = task_at(at).next_link[SORT_DEADLINE])
      if (std::string(task_at(at).deadline) == "030126") changed = true;
    EXPECT_EQ(changed, n > 1);
  }
}

TEST_F(TaskBrowserFaults, AnAddWhoseFolderCannotBeWrittenIsTakenBack) {
  int refused = 0;
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(fresh_folder(2));
    uint32_t counter = stored_task_counter();
    start_message_shots();
    fault_fail_nth_write(n);
    queue_add("Added");
    keys({' '});
    browse();
    stop_message_shots();
    bool not_added = some_shot_shows("Task Not Added");
    if (some_shot_shows("Disk Write Error - Task Not Added")) ++refused;
    EXPECT_EQ(settle(), CHECK_SOUND);
    // Either the task is in the folder and counted, or nothing changed.
    EXPECT_EQ(folder.header.task_count, not_added ? 2 : 3);
    if (not_added) {
      EXPECT_EQ(stored_task_counter(), counter);
    }
  }
  EXPECT_GT(refused, 0) << "some write of the header failed";
}

}  // namespace
