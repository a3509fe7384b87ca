// Start-up and shut-down on the memory console: the files a first start
// creates, a second start, every way start-up can fail, the write-back after
// each command, the main menu table, the title line and the Info window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/info_commands.h"
#include "app/main_menu.h"
#include "app/startup.h"
#include "app/title_screen.h"
#include "config/config_files.h"
#include "people/calendar.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/version.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_tagged.h"
#include "tasks/task_edits.h"
#include "held_file.h"
#include "test_support.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/message_shots.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

Options colour_options() {
  Options o{};
  o.display_mode = DISPLAY_COLOUR;
  o.enter_mode = 1;
  o.mouse_enabled = 0;
  o.modem_port = 0;
  o.carriage_return_rule = 1;
  o.underline_with_dash = 0;
  o.printer_test = 1;
  copy_bounded(o.systems_label, DEFAULT_SYSTEMS_LABEL, sizeof o.systems_label);
  return o;
}

uint32_t start_counter(const std::string &dir) {
  std::vector<unsigned char> bytes = read_file_bytes(dir + "/SYS.CFG");
  if (bytes.size() != 18) return 0xFFFFFFFFu;
  uint32_t value;
  memcpy(&value, bytes.data() + 8, 4);  // the start counter
  return value;
}

const char *const DATA_FILES[] = {"TSK.CFG", "SYS.CFG", "INBASKET.TSK", "CALENDAR.DB", "RES.DB"};

struct Snapshot {
  std::vector<std::vector<unsigned char>> files;
};

Snapshot snapshot(const std::string &dir) {
  Snapshot s;
  for (const char *name : DATA_FILES) s.files.push_back(read_file_bytes(dir + "/" + name));
  return s;
}

class Startup : public ::testing::Test {
 protected:
  std::string dir;
  const char *data_directory = nullptr;  // dir, as the program takes it

  void SetUp() override {
    // A key sequence that runs out would leave the program waiting forever
    // on the memory console: end the test program instead of hanging.
    alarm(60);
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    data_directory = dir.c_str();
    clock_use_virtual(true);
    clock_set_virtual(2026, 3, 2, 9 * 3600);  // a Monday
    keyboard_clear();
    fault_reset();
    title_screen_hook = show_title_screen;
    for (int i = 0; main_menu[i].column; ++i) main_menu[i].current_item = 0;
  }
  void TearDown() override {
    keyboard_clear();
    fault_reset();
    clock_use_virtual(false);
    remove_tree(dir);
    alarm(0);
  }

  // Runs the program on the memory console with these keys queued; the first
  // ends the title screen.
  int run(std::vector<int> keys) {
    keyboard_clear();
    keyboard_queue_key(' ');
    for (int key : keys) keyboard_queue_key(key);
    return run_program(colour_options(), data_directory, CONSOLE_MEMORY);
  }

  // The first start: the weekend question answered, then Quit.
  void first_start(int answer = 'y') {
    ASSERT_EQ(run({answer, KEY_ALT_Q, KEY_ENTER}), EXIT_NORMAL);
    ASSERT_FALSE(keyboard_key_waiting());
  }
};

TEST_F(Startup, FirstStartCreatesEveryFileWithItsDefaults) {
  first_start('y');
  EXPECT_EQ(startup_failure, nullptr);
  EXPECT_EQ(file_length(dir + "/TSK.CFG"), 85);
  EXPECT_EQ(file_length(dir + "/SYS.CFG"), 18);
  EXPECT_EQ(file_length(dir + "/INBASKET.TSK"), 8 + 8 * 184);
  EXPECT_EQ(file_length(dir + "/CALENDAR.DB"), 4 * 374);
  EXPECT_EQ(file_length(dir + "/RES.DB"), 36 + 4 * 136);
  EXPECT_EQ(start_counter(dir), 1u);

  // INBASKET took the first folder code; the next one is kept in TSK.CFG.
  std::vector<unsigned char> config = read_file_bytes(dir + "/TSK.CFG");
  EXPECT_EQ(std::string(config.begin() + 42, config.begin() + 45), "AAB");
  std::vector<unsigned char> folder = read_file_bytes(dir + "/INBASKET.TSK");
  EXPECT_EQ(std::string(folder.begin() + 4, folder.begin() + 7), "AAA");

  // "Yes, open on weekends": the company's Saturdays are working days.
  CalendarFile calendar;
  // The file exists: no question.
  ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, nullptr), CALENDAR_OPENED);
  CalendarYear company;
  ASSERT_EQ(calendar_read_year(&calendar, COMPANY_HEAD, &company), 0);
  EXPECT_EQ(calendar_day_bytes(&company)[calendar_day_index(3, 7)], DAY_DEFAULT);
  EXPECT_EQ(static_cast<int>(company.year), 2026);
  calendar_close(&calendar);
}

TEST_F(Startup, SecondStartCountsAndAsksNothing) {
  first_start('n');
  Snapshot before = snapshot(dir);
  // No answer is queued: a question would take Alt-Q and never end.
  ASSERT_EQ(run({KEY_ALT_Q, KEY_ENTER}), EXIT_NORMAL);
  EXPECT_FALSE(keyboard_key_waiting());
  EXPECT_EQ(start_counter(dir), 2u);
  Snapshot after = snapshot(dir);
  EXPECT_EQ(after.files[3], before.files[3]) << "CALENDAR.DB was rewritten";
  EXPECT_EQ(after.files[4], before.files[4]) << "RES.DB was rewritten";
  EXPECT_EQ(after.files[2], before.files[2]) << "INBASKET.TSK was rewritten";
}

// Tasks copied to INBASKET while no program had it open arrive at the next
// start, not only at the next Select.
TEST_F(Startup, TasksWaitingForInbasketArriveAtStartUp) {
  first_start();
  ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  ASSERT_EQ(task_folder_create(dir.c_str(), "OTHER", "ZZZ"), 0);
  TaskFolder other;
  task_folder_init(&other);
  ASSERT_EQ(task_folder_open(&other, dir.c_str(), "OTHER"), 0);
  TaskRecord task;
  init_header_record(&task);
  SET_TEXT(task.description, "copied in");
  task.task_number = 7;
  task.flags = TASK_TAGGED;
  ASSERT_GT(task_add(&other, dir.c_str(), &task), 0);
  TransferOutcome outcome;
  ASSERT_EQ(transfer_tagged(&other, dir.c_str(), "INBASKET", TRANSFER_COPY, &outcome), TRANSFER_OK);
  ASSERT_EQ(task_folder_close(&other), 0);
  ASSERT_TRUE(file_exists(dir + "/INBASKET.CPY"));

  ASSERT_EQ(run({KEY_ALT_Q, KEY_ENTER}), EXIT_NORMAL);
  EXPECT_FALSE(file_exists(dir + "/INBASKET.CPY"));
  TaskFolder inbasket;
  task_folder_init(&inbasket);
  ASSERT_EQ(task_folder_open(&inbasket, dir.c_str(), "INBASKET"), 0);
  EXPECT_EQ(inbasket.header.task_count, 1);
  task_folder_close(&inbasket);
}

// Two stand-in commands put into the Info menu for one run: the first looks
// at the screen the menu runs on and changes the folder's header record in
// the cache; the second finds that change on disk, written back after the
// first command returned.
std::string probe_dir;
std::string probe_row1, probe_row3, probe_row25;
int probe_frame_corners[4];
std::vector<unsigned char> probe_before, probe_after;
int probe_runs;

void probe_screen(void *context, int, int) {
  ++probe_runs;
  probe_row1 = console_row_text(1);
  probe_row3 = console_row_text(3);
  probe_row25 = console_row_text(25);
  probe_frame_corners[0] = console_cell_char(1, 2);
  probe_frame_corners[1] = console_cell_char(80, 2);
  probe_frame_corners[2] = console_cell_char(1, 5);
  probe_frame_corners[3] = console_cell_char(80, 5);
  probe_before = read_file_bytes(probe_dir + "/INBASKET.TSK");
  TaskFolder *folder = &static_cast<Session *>(context)->folder;
  TaskRecord header;
  if (read_task(folder, 0, &header) < 0) return;
  memcpy(header.recorded_by, "PROBE", 5);
  write_task(folder, 0, &header);
}

void probe_flushed(void *, int, int) {
  ++probe_runs;
  probe_after = read_file_bytes(probe_dir + "/INBASKET.TSK");
}

const MenuItem PROBE_ITEMS[] = {{"~Product Information", "MAIN_INFO", probe_screen},
                                {"~Other", "OTHER", probe_flushed},
                                {nullptr, nullptr, nullptr}};

TEST_F(Startup, MenuRunsOnTheTitleLineAndFrameAndWritesBackAfterEachCommand) {
  first_start();
  probe_dir = dir;
  probe_runs = 0;
  MenuEntry &info = main_menu[4];
  const MenuItem *items = info.items;
  info.items = PROBE_ITEMS;
  int status = run({KEY_ALT_I, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ALT_Q, KEY_ENTER});
  info.items = items;
  EXPECT_EQ(status, EXIT_NORMAL);
  ASSERT_EQ(probe_runs, 2);

  EXPECT_EQ(probe_row1.substr(2, 5), "Time:");
  EXPECT_EQ(probe_row1.substr(25, strlen(PROGRAM_TITLE)), PROGRAM_TITLE);
  EXPECT_EQ(probe_row1.substr(59, 20), "Folder: INBASKET    ");
  EXPECT_NE(probe_row3.find("Tasks"), std::string::npos);
  EXPECT_NE(probe_row3.find("[Info]"), std::string::npos);
  EXPECT_NE(probe_row25.find("<Enter> Select, <F1> Help"), std::string::npos);
  EXPECT_EQ(probe_frame_corners[0], 0xC9);
  EXPECT_EQ(probe_frame_corners[1], 0xBB);
  EXPECT_EQ(probe_frame_corners[2], 0xC8);
  EXPECT_EQ(probe_frame_corners[3], 0xBC);

  ASSERT_EQ(probe_before.size(), 8u + 8 * 184);
  ASSERT_EQ(probe_after.size(), probe_before.size());
  EXPECT_NE(probe_after, probe_before) << "the change waited in the cache";
}

// A file held by another copy of the program: the run ends before the menu
// with the alert (one key) and a non-zero status; what it names as held is
// left byte for byte as it was.
TEST_F(Startup, HeldFilesEndTheStartWithTheirReason) {
  struct Case {
    const char *file;
    const char *failure;
    int keys_for_alerts;
    bool counter_advances;  // the folder was opened (configuration loaded)
  };
  const Case cases[] = {
      {"RES.DB", "Could Not Create Resource Database", 1, false},
      // Its defaults would hand out INBASKET's folder code again.
      {"TSK.CFG", "Cannot Read TSK.CFG - File Locked Or Unreadable", 1, false},
      {"INBASKET.TSK", "Cannot Open Folder INBASKET - In Use By Another Copy", 1, true},
  };
  first_start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Snapshot before = snapshot(dir);
    int held = file_open(dir.c_str(), c.file, OPEN_UPDATE);
    ASSERT_GE(held, 0);
    std::vector<int> keys(c.keys_for_alerts, ' ');
    EXPECT_EQ(run(keys), EXIT_START_FAILED);
    EXPECT_FALSE(keyboard_key_waiting()) << "the alert did not wait for its key";
    ASSERT_NE(startup_failure, nullptr);
    EXPECT_STREQ(startup_failure, c.failure);
    file_close(held);
    Snapshot after = snapshot(dir);
    for (size_t i = 0; i < after.files.size(); ++i) {
      if (i == 1) continue;  // SYS.CFG: the start counter
      EXPECT_EQ(after.files[i], before.files[i]) << DATA_FILES[i] << " changed";
    }
    EXPECT_EQ(start_counter(dir), before.files[1][8] + (c.counter_advances ? 1u : 0u));
  }
}

// A data file replaced by a symbolic link (here to a copy of itself kept
// outside): the start is refused with an alert naming the file, and nothing
// is written through the link.
TEST_F(Startup, LinkedDataFilesAreRefusedByName) {
  first_start();
  std::string outside = make_temp_dir();
  for (const char *file : {"CALENDAR.DB", "RES.DB", "INBASKET.TSK"}) {
    SCOPED_TRACE(file);
    std::string real = outside + "/" + file;
    ASSERT_EQ(rename((dir + "/" + file).c_str(), real.c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), (dir + "/" + file).c_str()), 0);
    std::vector<unsigned char> kept = read_file_bytes(real);
    EXPECT_EQ(run({' '}), EXIT_START_FAILED);
    ASSERT_NE(startup_failure, nullptr);
    EXPECT_EQ(std::string(startup_failure), std::string("Cannot Open ") + file + " - Is A Symbolic Link - Refused");
    EXPECT_EQ(read_file_bytes(real), kept);
    ASSERT_EQ(unlink((dir + "/" + file).c_str()), 0);
    ASSERT_EQ(rename(real.c_str(), (dir + "/" + file).c_str()), 0);
  }
  remove_tree(outside);
}

// Another copy holds the calendar for its whole run: the start is refused
// before the title screen (its key is still waiting), the message names the
// directory, and no file is touched.
TEST_F(Startup, SecondCopyIsRefusedBeforeTheTitle) {
  first_start();
  Snapshot before = snapshot(dir);
  HeldFile held(dir, "CALENDAR.DB");
  ASSERT_TRUE(held.holding);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({}), EXIT_START_FAILED);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(keyboard_key_waiting()) << "the title screen was shown";
  EXPECT_STREQ(startup_failure, "Data Directory In Use By Another Copy");
  EXPECT_EQ(message, "WORKLARK: the data directory \"" + dir + "\" is in use by another copy of the program.\n");
  held.let_go();
  Snapshot after = snapshot(dir);
  EXPECT_EQ(after.files, before.files);
}

// A start that must create INBASKET but cannot save the folder code it takes
// makes no INBASKET with it: the next start would hand the same code to
// another folder.
TEST_F(Startup, DefaultFolderIsNotMadeWithAnUnsavedCode) {
  first_start();
  ASSERT_EQ(unlink((dir + "/INBASKET.TSK").c_str()), 0);
  std::vector<unsigned char> settings = read_file_bytes(dir + "/TSK.CFG");
  fault_fail_nth_write(2);  // the start counter is written first, then the new TSK.CFG
  EXPECT_EQ(run({' '}), EXIT_START_FAILED);
  fault_reset();
  ASSERT_NE(startup_failure, nullptr);
  EXPECT_STREQ(startup_failure, "Cannot Create Folder INBASKET - Disk Error");
  EXPECT_FALSE(file_exists(dir + "/INBASKET.TSK"));
  EXPECT_EQ(read_file_bytes(dir + "/TSK.CFG"), settings);
  EXPECT_FALSE(keyboard_key_waiting());
}

// The calendar starts in 2026; a clock set back to 2025 is refused after
// the folder has been opened and closed again.
TEST_F(Startup, ClockBeforeTheCalendarIsAnInvalidSystemDate) {
  first_start();
  clock_set_virtual(2025, 6, 1, 9 * 3600);
  EXPECT_EQ(run({' '}), EXIT_START_FAILED);
  EXPECT_FALSE(keyboard_key_waiting());
  ASSERT_NE(startup_failure, nullptr);
  EXPECT_STREQ(startup_failure, "Invalid System Date");
  EXPECT_EQ(start_counter(dir), 2u);
  EXPECT_EQ(file_length(dir + "/INBASKET.TSK"), 8 + 8 * 184);
}

// A stop signal while the first start's weekend question waits: the run
// ends there as a normal end, with no file created and no failure named.
// (The stop flag cannot be cleared, so the run is in a child process; the
// question waits on an exhausted memory console until the timer fires.)
void stop_on_alarm(int) { signals_raise_stop(); }

int stop_during_question_child(const std::string &dir) {
  keyboard_clear();
  keyboard_queue_key(' ');  // ends the title screen
  signal(SIGALRM, stop_on_alarm);
  itimerval timer{{0, 0}, {0, 200000}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  int status = run_program(colour_options(), dir.c_str(), CONSOLE_MEMORY);
  bool nothing_created = true;
  for (const char *name : DATA_FILES)
    if (file_exists(dir + "/" + name)) nothing_created = false;
  return status == EXIT_NORMAL && startup_failure == nullptr && nothing_created ? 0 : 1;
}

TEST_F(Startup, StopDuringTheFirstQuestionOpensNothingElse) {
  EXPECT_EXIT(exit(stop_during_question_child(dir)), ::testing::ExitedWithCode(0), "");
}

TEST_F(Startup, FolderThatCannotBeCreatedIsNamed) {
  // A directory where the folder file would go: it cannot be created.
  ASSERT_EQ(mkdir((dir + "/INBASKET.TSK").c_str(), 0755), 0);
  EXPECT_EQ(run({'y', ' '}), EXIT_START_FAILED);
  ASSERT_NE(startup_failure, nullptr);
  EXPECT_STREQ(startup_failure, "Cannot Create Folder INBASKET - Disk Error");
}

TEST_F(Startup, DamagedFolderIsNotCreatedAfresh) {
  first_start();
  // Shorter than the folder header: not a folder file.
  write_file_bytes(dir + "/INBASKET.TSK", std::vector<unsigned char>(5, 0x55));
  EXPECT_EQ(run({' '}), EXIT_START_FAILED);
  ASSERT_NE(startup_failure, nullptr);
  EXPECT_STREQ(startup_failure, "Cannot Open Folder INBASKET - File Damaged Or Unreadable");
  EXPECT_EQ(read_file_bytes(dir + "/INBASKET.TSK"), std::vector<unsigned char>(5, 0x55));
}

// The bar writes everything back after each command: a change that reached
// the folder's cache is on disk when the menu waits again; a write that
// fails is reported, and a later good flush clears it.
TEST_F(Startup, WriteBackAfterACommandReportsAFailure) {
  ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
  init_screen(2, 1, 0xB0, 0);
  Session session{};
  TaskFolder *folder = &session.folder;
  task_folder_init(folder);
  FolderCodeSource codes{data_directory, &config};
  ASSERT_EQ(task_folder_open_or_create(folder, data_directory, "INBASKET", take_folder_code_from, &codes), 0);
  TaskRecord header;
  ASSERT_GE(read_task(folder, 0, &header), 0);
  memcpy(header.recorded_by, "CHANGED     ", 12);
  ASSERT_GE(write_task(folder, 0, &header), 0);

  fault_fail_nth_write(1);
  keyboard_queue_key(' ');  // for the alert
  EXPECT_EQ(flush_open_files(session), -1);
  EXPECT_FALSE(keyboard_key_waiting());
  fault_reset();
  EXPECT_EQ(flush_open_files(session), 0);
  std::vector<unsigned char> bytes = read_file_bytes(dir + "/INBASKET.TSK");
  ASSERT_EQ(bytes.size(), 8u + 8 * 184);
  // The record body is stored keyed; it is enough that it is no longer the
  // freshly created one.
  task_folder_close(folder);
  ASSERT_EQ(task_folder_open(folder, data_directory, "INBASKET"), 0);
  TaskRecord again;
  ASSERT_GE(read_task(folder, 0, &again), 0);
  EXPECT_EQ(memcmp(again.recorded_by, "CHANGED     ", 12), 0);
  task_folder_close(folder);
  console_close();
}

TEST(MainMenu, TableHasTheSixMenus) {
  struct Expected {
    int column;
    const char *title;
    int hot_key;
    const char *window_title;
    int items;
  };
  const Expected expected[] = {
      {7, "~Tasks", KEY_ALT_T, "", 8},      {19, "~Personnel", KEY_ALT_P, "", 4},
      {34, "~Reports", KEY_ALT_R, "Folder", 8}, {47, "~Setup", KEY_ALT_S, "", 5},
      {58, "~Info", KEY_ALT_I, "", 2},      {68, "~Quit", KEY_ALT_Q, "", 1},
  };
  for (int i = 0; i < MAIN_MENU_COUNT; ++i) {
    const MenuEntry &entry = main_menu[i];
    SCOPED_TRACE(entry.title);
    EXPECT_EQ(entry.column, expected[i].column);
    EXPECT_STREQ(entry.title, expected[i].title);
    EXPECT_EQ(entry.hot_key, expected[i].hot_key);
    EXPECT_STREQ(entry.window_title, expected[i].window_title);
    ASSERT_NE(entry.description, nullptr);
    EXPECT_GT(strlen(entry.description), 0u);
    EXPECT_LE(strlen(entry.description), 76u);  // row 4 from column 3, inside the frame
    int count = 0;
    while (entry.items[count].label) ++count;
    EXPECT_EQ(count, expected[i].items);
    for (int k = 0; k < count; ++k) {
      const MenuItem &item = entry.items[k];
      bool separator = (unsigned char)item.label[0] == MENU_SEPARATOR;
      ASSERT_NE(item.help_id, nullptr);
      EXPECT_EQ(item.command == nullptr, separator) << item.label;
    }
  }
  EXPECT_EQ(main_menu[MAIN_MENU_COUNT].column, 0);
  EXPECT_STREQ(main_menu[0].description, "                 Select, Create, Work With Task Folders");
  EXPECT_STREQ(main_menu[0].items[0].help_id, "PICK_SELECT");
  EXPECT_STREQ(main_menu[0].items[4].label, "D~elete");
  EXPECT_STREQ(main_menu[2].items[5].label, "\xC4\xC4\xC4\xC4\xC4System\xC4\xC4\xC4\xC4\xC4");
  EXPECT_STREQ(main_menu[2].items[5].help_id, "xxx");
  EXPECT_STREQ(main_menu[2].items[7].help_id, "RPT_ALLOCATION");
  EXPECT_STREQ(main_menu[3].items[4].help_id, "SETUP_PHONE");
  EXPECT_STREQ(main_menu[4].items[1].help_id, "OTHER");
  EXPECT_STREQ(main_menu[5].items[0].label, "");
  EXPECT_STREQ(main_menu[5].items[0].help_id, "FILE_QUIT");
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(60);
    clock_use_virtual(true);
    keyboard_clear();
    ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
  }
  void TearDown() override {
    while (top_window) close_window();
    keyboard_clear();
    console_close();
    clock_use_virtual(false);
    alarm(0);
  }
};

// The Info commands and Quit come back to the bar after one key (none for
// Quit) with the screen as they found it; Quit only ends the loop. (The
// other commands have tests of their own.)
TEST_F(Screen, InfoAndQuitGiveTheScreenBack) {
  init_screen(2, 1, 0xB0, 0);
  set_explode(1);
  int run = 0;
  for (int i = 0; i < MAIN_MENU_COUNT; ++i) {
    const MenuEntry &entry = main_menu[i];
    bool ours = entry.hot_key == KEY_ALT_I || entry.hot_key == KEY_ALT_Q;
    for (int k = 0; entry.items[k].label; ++k) {
      MenuCommand command = entry.items[k].command;
      if (!command || !ours) continue;
      SCOPED_TRACE(std::string(entry.title) + " " + entry.items[k].label);
      std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
      menu_quit = 0;
      keyboard_clear();
      bool quit = entry.hot_key == KEY_ALT_Q;
      if (!quit) keyboard_queue_key(' ');
      command(nullptr, entry.column + 2, k + 3);  // Info and Quit use no session
      ++run;
      EXPECT_FALSE(keyboard_key_waiting());
      EXPECT_EQ(menu_quit, quit ? 1 : 0);
      EXPECT_EQ(top_window, nullptr);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), video_buffer));
    }
  }
  EXPECT_GE(run, 3);
  menu_quit = 0;
}

TEST_F(Screen, OtherInfoWindowOverAShadedDesktop) {
  for (int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    init_screen(mode, 1, 0xB0, 0);
    draw_title_line();
    set_key_help(KEY_HELP_MENU);
    std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);

    open_other_info();
    // The desktop in scheme 8 (scheme 0 in monochrome), the window in scheme 7.
    int desktop = mode ? 0x0A : 0x07;
    int frame = mode ? 0x2E : 0x07;
    EXPECT_EQ(console_cell_char(1, 1), 0xB0);
    EXPECT_EQ(console_cell_attr(1, 1), desktop);
    EXPECT_EQ(console_cell_char(80, 25), 0xB0);
    EXPECT_EQ(console_cell_char(8, 6), 0xB0);
    EXPECT_EQ(console_cell_char(9, 6), 0xDA);
    EXPECT_EQ(console_cell_attr(9, 6), frame);
    EXPECT_EQ(console_cell_char(72, 18), 0xD9);
    EXPECT_EQ(console_cell_char(9, 18), 0xC0);
    EXPECT_EQ(console_cell_char(72, 6), 0xBF);
    // The shadow: column 73 and row 19, attributes only.
    EXPECT_EQ(console_cell_attr(73, 10), 0x07);
    EXPECT_EQ(console_cell_attr(40, 19), 0x07);
    EXPECT_EQ(console_cell_char(40, 19), 0xB0);
    EXPECT_EQ(console_cell_char(74, 10), 0xB0);
    EXPECT_NE(console_row_text(6).find("About WORKLARK " WORKLARK_VERSION " "), std::string::npos);
    int text_rows = 0;
    for (int row = 7; row <= 17; ++row) {
      std::string inside = console_row_text(row).substr(9, 62);
      if (inside.find_first_not_of(' ') != std::string::npos) ++text_rows;
    }
    EXPECT_EQ(text_rows, 9);

    close_other_info();
    EXPECT_EQ(top_window, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), video_buffer)) << "screen not restored";
  }
}

TEST_F(Screen, TitleLineInColourAndMonochrome) {
  for (int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    init_screen(mode, 1, 0xB0, 0);
    draw_title_line();
    show_time_label();
    // A command's window is open when the folder changes.
    open_popup(20, 8, 60, 14, 4, 1);
    show_folder_title("PROJ1");
    close_window();
    std::string row = console_row_text(1);
    EXPECT_EQ(row.substr(2, 5), "Time:");
    EXPECT_EQ(row.substr(25, strlen(PROGRAM_TITLE)), PROGRAM_TITLE);
    EXPECT_EQ(row.substr(59, 20), "Folder: PROJ1       ");
    int label = mode ? 0x1E : 0x70;
    int title = mode ? 0x1B : 0x70;
    EXPECT_EQ(console_cell_attr(3, 1), label);
    EXPECT_EQ(console_cell_attr(60, 1), label);
    EXPECT_EQ(console_cell_attr(79, 1), label);
    EXPECT_EQ(console_cell_attr(26, 1), title);
    EXPECT_EQ(console_cell_attr(1, 1), title);
    EXPECT_EQ(console_cell_attr(80, 1), title);
    show_folder_title("INBASKET");
    EXPECT_EQ(console_row_text(1).substr(59, 20), "Folder: INBASKET    ");
  }
}

TEST_F(Screen, TitleScreenWaitsFourSecondsOrForAKey) {
  init_screen(2, 1, 0xB0, 0);
  long long start = clock_monotonic_ms();
  show_title_screen();
  EXPECT_GE(clock_monotonic_ms() - start, TITLE_SCREEN_WAIT_MS);

  keyboard_queue_key('x');
  start = clock_monotonic_ms();
  show_title_screen();
  EXPECT_LT(clock_monotonic_ms() - start, TITLE_SCREEN_WAIT_MS);
  EXPECT_FALSE(keyboard_key_waiting()) << "the key that ended the wait was left for the menu";
  // The desktop is shaded again afterwards.
  EXPECT_EQ(console_cell_char(40, 12), 0xB0);
  EXPECT_EQ(console_cell_attr(40, 12), 0x1B);
}

// SIGTERM while a message is flashed ends its delay at once, and the title
// wait after it does not wait at all. (The handlers and the stop flag last
// for the process, so the run is in a child.)
int stop_ends_the_waits_child() {
  signals_install();
  clock_use_virtual(false);
  signal_self_after(200, SIGTERM);
  long long start = clock_monotonic_ms();
  flash_message(0, 10, "New Folder Created");
  long long flash = clock_monotonic_ms() - start;
  wait(nullptr);
  start = clock_monotonic_ms();
  show_title_screen();
  long long title = clock_monotonic_ms() - start;
  return flash < 1000 && title < 200 ? 0 : 1;
}

TEST_F(Screen, StopSignalEndsAMessageDelayAndTheTitleWait) {
  init_screen(2, 1, 0xB0, 0);
  EXPECT_EXIT(exit(stop_ends_the_waits_child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// A first start on a disk where one create, write, rename or sync fails, at
// every point of the start in turn: it ends normally only with every file
// whole; settings or counters it could not save are shown in an alert and
// end the run with the not-saved status, never silently.
struct FaultKind {
  const char *name;
  void (*arm)(int);
};
const FaultKind FIRST_START_FAULTS[] = {{"open", fault_fail_nth_open},
                                        {"write", fault_fail_nth_write},
                                        {"rename", fault_fail_nth_rename},
                                        {"sync", fault_fail_nth_sync}};
constexpr int FIRST_START_CALLS = 16;  // more than a first start makes of each kind

TEST_F(Startup, FirstStartWithAFailedWriteSaysSoAndEndsNotSaved) {
  int settings_lost = 0;
  for (const FaultKind &kind : FIRST_START_FAULTS) {
    for (int n = 1; n <= FIRST_START_CALLS; ++n) {
      remove_tree(dir);
      dir = make_temp_dir();
      data_directory = dir.c_str();
      start_message_shots();
      kind.arm(n);
      // Spare keys for alerts; at the menu a blank does nothing.
      int status = run({'y', ' ', ' ', ' ', KEY_ALT_Q, KEY_ENTER, ' ', ' '});
      fault_reset();
      stop_message_shots();
      bool settings_whole = file_length(dir + "/TSK.CFG") == 85 && start_counter(dir) == 1u;
      bool all_whole = settings_whole && file_length(dir + "/INBASKET.TSK") == 8 + 8 * 184 &&
                       file_length(dir + "/CALENDAR.DB") == 4 * 374 && file_length(dir + "/RES.DB") == 36 + 4 * 136;
      std::string at = std::string(kind.name) + " " + std::to_string(n);
      if (status == EXIT_NORMAL) {
        EXPECT_TRUE(all_whole) << at;
      }
      if (!settings_whole && !startup_failure) {
        ++settings_lost;
        EXPECT_EQ(status, EXIT_NOT_SAVED) << at;
        EXPECT_TRUE(some_shot_shows(SETTINGS_NOT_SAVED)) << at;
      }
    }
  }
  EXPECT_GT(settings_lost, 0) << "no fault reached the settings";
}
