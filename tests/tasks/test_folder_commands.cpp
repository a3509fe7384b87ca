// The folder commands Create, Select and Delete on the memory console: their
// flows, every alert, and the rule that exactly one folder stays open (the
// previous one when the new one cannot be opened).
//
// The screen is captured while a message or question waits: a click on a
// capture zone ends the wait (a question ignores it), records the screen and
// queues the keys of the next stage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "tasks/screens/folder_commands.h"
#include "tasks/screens/quit_command.h"
#include "tasks/task_folder.h"
#include "data_dir_fixture.h"
#include "folder_fixture.h"
#include "held_file.h"
#include "test_support.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/mouse_zones.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

std::vector<std::string> title_names;
std::vector<std::vector<std::string>> screens;  // one per capture, 25 rows each
std::vector<std::vector<int>> stages;           // keys queued by capture i
size_t next_stage = 0;

void arm_capture() {
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);
}

void capture_zone(void *, const char *, int, int, int) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(console_row_text(row));
  screens.push_back(rows);
  if (next_stage < stages.size()) {
    for (int key : stages[next_stage]) keyboard_queue_key(key);
    if (++next_stage < stages.size()) arm_capture();
  }
}

// What a centred message window (x 0, y 10) shows where a text of this
// length stands: row 12, from column 40 - (n + 6) / 2 + 3.
std::string message_at(const std::vector<std::string> &rows, const std::string &expected) {
  int n = static_cast<int>(expected.size());
  int x = 40 - (n + 6) / 2;
  return rows[11].substr(static_cast<size_t>(x + 2), static_cast<size_t>(n));
}
#define EXPECT_MESSAGE(rows, text) EXPECT_EQ(message_at(rows, text), std::string(text))

bool shows(const std::vector<std::string> &rows, const std::string &needle) {
  for (const std::string &row : rows)
    if (row.find(needle) != std::string::npos) return true;
  return false;
}

class FolderCommands : public DataDirTest, public FolderFixture {
 protected:
  // The commands run on the test's open folder; one that opened another file
  // in it has the folder's name shown on the title line, as the program does.
  void note_switch(int switched) {
    if (switched) title_names.push_back(folder.display_name);
  }
  void create_folder(int column, int row) { note_switch(::create_folder(&folder, data_directory, &config, column, row)); }
  void select_folder(int column, int row) { note_switch(::select_folder(&folder, data_directory, column, row)); }
  void delete_folder(int column, int row) { note_switch(::delete_folder(&folder, data_directory, column, row)); }

  std::vector<int> held;  // descriptors standing in for another copy's locks

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    directory = data_directory;
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    menu_quit = 0;
    set_enter_mode(1);
    title_names.clear();
    screens.clear();
    stages.clear();
    next_stage = 0;
    add_bar_zone(80, 1, 80, 1, capture_zone, "", 0);
    ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
    ASSERT_EQ(open_default_folder("INBASKET"), 0);  // folder code AAA
    title_names.clear();
  }
  void TearDown() override {
    for (int fd : held) file_close(fd);
    while (close_window()) {
    }
    clear_bar_zones();
    close_task_folder();
    mouse_released();
    stop_memory_screen();
    DataDirTest::TearDown();
  }

  // Queues the first keys; each later entry is queued when a message or
  // question has been captured.
  void script(const std::vector<int> &first, const std::vector<std::vector<int>> &later) {
    for (int key : first) keyboard_queue_key(key);
    stages = later;
    next_stage = 0;
    if (!stages.empty()) arm_capture();
  }

  // A closed folder file made the way Create makes it, with a task count
  // patched in.
  void make_folder(const char *name, const char *code, int task_count = 0) {
    ASSERT_EQ(create_task_folder_file(data_directory, name, code), 0);
    if (task_count) {
      std::vector<unsigned char> bytes = read_file_bytes(path(std::string(name) + ".TSK"));
      bytes[2] = static_cast<unsigned char>(task_count);
      write_file_bytes(path(std::string(name) + ".TSK"), bytes);
    }
  }

  void hold(const char *name) {
    int fd = file_open(dir.c_str(), name, OPEN_UPDATE);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }

  // The open folder is `name`: its file is held by us (a second open is
  // refused), the header in memory is the file's, the title says so.
  void expect_open_folder(const char *name, const char *code) {
    EXPECT_STREQ(folder.name, name);
    EXPECT_STREQ(folder.display_name, name);
    ASSERT_NE(folder.file, nullptr);
    EXPECT_STREQ(folder.header.folder_code, code);
    EXPECT_LT(open_data_file(data_directory, name, "TSK", OPEN_READ), 0);
    EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  }

  bool can_open(const char *name) {
    int fd = open_data_file(data_directory, name, "TSK", OPEN_READ);
    if (fd < 0) return false;
    file_close(fd);
    return true;
  }
};

TEST_F(FolderCommands, CreateMakesAnEmptyFolderTheOpenOne) {
  script({'p', 'r', 'o', 'j', '1', KEY_ENTER}, {});
  long long start = clock_monotonic_ms();
  create_folder(0, 0);
  EXPECT_TRUE(screens.empty());  // no alert
  EXPECT_GE(clock_monotonic_ms() - start, 2300);  // "New Folder Created" was flashed

  expect_open_folder("PROJ1", "AAB");
  EXPECT_EQ(+folder.header.task_count, 0);
  EXPECT_EQ(title_names, std::vector<std::string>({"PROJ1"}));
  EXPECT_TRUE(can_open("INBASKET"));  // closed
  EXPECT_EQ(folder.current_record, 0);
  EXPECT_STREQ(config.next_folder_code, "AAC");

  // 8-byte header (reserved 0, count 0, code AAB), one page, record 0 in use.
  close_task_folder();
  std::vector<unsigned char> bytes = read_file_bytes(path("PROJ1.TSK"));
  ASSERT_EQ(bytes.size(), 8u + 1472u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
            std::vector<unsigned char>({0, 0, 0, 0, 'A', 'A', 'B', 0}));
  EXPECT_EQ(bytes[8], 1);
  for (int slot = 1; slot < 8; ++slot) EXPECT_EQ(bytes[8 + slot * 184], 0) << slot;
}

TEST_F(FolderCommands, CreateRestoresTheKeyHelpLine) {
  set_key_help(KEY_HELP_MENU);
  std::string before = console_row_text(25);
  script({KEY_ESC}, {{}});
  create_folder(0, 0);
  EXPECT_EQ(key_help_mode, KEY_HELP_MENU);
  EXPECT_EQ(console_row_text(25), before);
}

// Every way Create ends without a new folder leaves INBASKET open under its
// name, the title line and the folder code counter as they were.
TEST_F(FolderCommands, CreateRefusals) {
  make_folder("OTHER", "AAB");
  ASSERT_EQ(rename(path("OTHER.TSK").c_str(), path("other.tsk").c_str()), 0);
  make_folder("HELD", "AAC");
  hold("HELD.TSK");
  // A name whose file cannot be made: its directory entry leads nowhere.
  ASSERT_EQ(symlink((dir + "/missing/NOWHERE.TSK").c_str(), path("NOWHERE.TSK").c_str()), 0);
  // A dangling link into a directory that exists: nothing may be made there.
  std::string outside = make_temp_dir();
  ASSERT_EQ(symlink((outside + "/NEWF.TSK").c_str(), path("NEWF.TSK").c_str()), 0);
  struct Case {
    const char *typed;
    int ending_key;
    const char *alert;
    bool takes_code;
  } cases[] = {
      {"", KEY_ESC, "Folder Create Canceled", false},
      {"NEW", KEY_ESC, "Folder Create Canceled", false},
      {"", KEY_ENTER, "Folder Create Canceled", false},
      {"inbasket", KEY_ENTER, "Folder Already Exists", false},
      {"other", KEY_ENTER, "Folder Already Exists", false},  // other.tsk on disk
      {"held", KEY_ENTER, "Folder Already Exists", false},   // held by another copy
      {"nowhere", KEY_ENTER, "Could Not Create Folder NOWHERE", true},
      {"newf", KEY_ENTER, "Could Not Create Folder NEWF", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    screens.clear();
    std::string code_before = config.next_folder_code;
    std::vector<int> keys;
    for (const char *p = c.typed; *p; ++p) keys.push_back(*p);
    keys.push_back(c.ending_key);
    script(keys, {{}});
    create_folder(0, 0);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_MESSAGE(screens[0], c.alert);
    EXPECT_TRUE(shows(screens[0], "Alert"));
    expect_open_folder("INBASKET", "AAA");
    EXPECT_TRUE(title_names.empty());
    if (!c.takes_code) {
      EXPECT_EQ(config.next_folder_code, code_before);
    }
  }
  EXPECT_FALSE(file_exists(path("NEW.TSK")));
  EXPECT_TRUE(file_exists(path("other.tsk")));
  EXPECT_FALSE(file_exists(path("OTHER.TSK")));
  EXPECT_FALSE(file_exists(outside + "/NEWF.TSK"));
  remove_tree(outside);
}

// A folder code whose taking cannot be saved (TSK.CFG held by another
// program, or the write of its new copy failing) would be handed out again at
// the next start: Create says so and makes nothing.
TEST_F(FolderCommands, CreateWithAnUnsavedFolderCodeMakesNothing) {
  std::vector<unsigned char> settings = read_file_bytes(path("TSK.CFG"));
  for (bool held_file : {true, false}) {
    SCOPED_TRACE(held_file ? "held" : "write fails");
    screens.clear();
    HeldFile *held = held_file ? new HeldFile(dir, "TSK.CFG") : nullptr;
    if (held) {
      ASSERT_TRUE(held->holding);
    }
    script({'n', 'e', 'w', KEY_ENTER}, {{}});
    ASSERT_EQ(flush_task_folder(), 0);  // nothing of INBASKET is left to write
    if (!held) fault_fail_nth_write(1);  // the new TSK.CFG
    create_folder(0, 0);
    fault_reset();
    delete held;
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_MESSAGE(screens[0], "Disk Write Error - Settings Not Saved");
    EXPECT_FALSE(file_exists(path("NEW.TSK")));
    expect_open_folder("INBASKET", "AAA");
    EXPECT_TRUE(title_names.empty());
    EXPECT_EQ(read_file_bytes(path("TSK.CFG")), settings);
  }
}

TEST_F(FolderCommands, CreateFormAndNameCheck) {
  // A refused name shows the check's notice and keeps the form open with
  // the name as typed; Esc then cancels.
  script({'a', '.', 'b', KEY_F6}, {{KEY_ESC}, {}});
  create_folder(0, 0);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_MESSAGE(screens[0], "Invalid Character In Name = '.' .. Re-Enter");
  EXPECT_EQ(std::string(folder_create_value), "A.B     ");
  EXPECT_MESSAGE(screens[1], "Folder Create Canceled");
  expect_open_folder("INBASKET", "AAA");
  EXPECT_FALSE(file_exists(path("A.B.TSK")));
}

// The form is captured through F8, which calls the dialer hook.
TEST_F(FolderCommands, CreateFormGeometry) {
  dial_hook = [] {
    std::vector<std::string> r;
    for (int row = 1; row <= 25; ++row) r.push_back(console_row_text(row));
    screens.push_back(r);
  };
  script({'q', KEY_F8, KEY_ESC}, {{}});
  create_folder(0, 0);
  dial_hook = nullptr;
  ASSERT_EQ(screens.size(), 2u);
  const std::vector<std::string> &form = screens[0];
  // Window columns 12 to 63, rows 10 to 14; the field at column 3, row 3.
  EXPECT_EQ(static_cast<unsigned char>(form[9][11]), 0xDA);
  EXPECT_EQ(static_cast<unsigned char>(form[13][62]), 0xD9);
  EXPECT_EQ(form[11].substr(13, 42), "Folder to Create (without ext): [Q.......]");
  EXPECT_NE(form[9].find("Folder Create"), std::string::npos);
  EXPECT_NE(form[24].find("<F6> Accept"), std::string::npos);  // key-help mode 6
  EXPECT_MESSAGE(screens[1], "Folder Create Canceled");
}

TEST_F(FolderCommands, SelectOpensThePickedFolder) {
  make_folder("PROJ1", "AAB");
  // The pick list holds INBASKET and PROJ1; "P" moves to PROJ1.
  script({'P', KEY_ENTER}, {});
  long long start = clock_monotonic_ms();
  select_folder(0, 0);
  EXPECT_TRUE(screens.empty());
  EXPECT_GE(clock_monotonic_ms() - start, 2300);  // "Folder Opened" was flashed
  expect_open_folder("PROJ1", "AAB");
  EXPECT_TRUE(can_open("INBASKET"));
  EXPECT_EQ(title_names, std::vector<std::string>({"PROJ1"}));
  EXPECT_EQ(folder.current_record, 0);

  // Esc in the list changes nothing.
  title_names.clear();
  script({KEY_ESC}, {});
  select_folder(0, 0);
  expect_open_folder("PROJ1", "AAB");
  EXPECT_TRUE(title_names.empty());

  // Back to INBASKET, the first name of the list.
  script({KEY_HOME, KEY_ENTER}, {});
  select_folder(0, 0);
  expect_open_folder("INBASKET", "AAA");
  EXPECT_EQ(title_names, std::vector<std::string>({"INBASKET"}));
}

// The open folder is written back before it is closed; one whose changes
// cannot be written stays open (the next write-back may succeed).
TEST_F(FolderCommands, SelectWritesTheOpenFolderBack) {
  make_folder("PROJ1", "AAB");
  folder.header.task_count = 3;  // as a task command leaves it
  fault_fail_nth_write(1);
  script({'P', KEY_ENTER}, {{}});
  select_folder(0, 0);
  fault_reset();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_MESSAGE(screens[0], "Disk Write Error - Changes Not Saved");
  expect_open_folder("INBASKET", "AAA");
  EXPECT_EQ(+folder.header.task_count, 3);

  script({'P', KEY_ENTER}, {});
  select_folder(0, 0);
  expect_open_folder("PROJ1", "AAB");
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK"))[2], 3);
}

// A folder that is listed but cannot be opened is refused with an alert
// naming it, and the folder that was open is open again with its header.
TEST_F(FolderCommands, SelectOfAFolderThatCannotBeOpened) {
  make_folder("HELD", "AAB");
  hold("HELD.TSK");
  write_file_bytes(path("BAD.TSK"), {1, 2, 3});  // shorter than a header
  make_folder("PROJ1", "AAC");
  // A folder file that is a link (to a real folder) is listed but refused.
  std::string outside = make_temp_dir();
  ASSERT_EQ(rename(path("PROJ1.TSK").c_str(), (outside + "/PROJ1.TSK").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/PROJ1.TSK").c_str(), path("LINKED.TSK").c_str()), 0);
  make_folder("PROJ1", "AAC");
  // Start from PROJ1 so the title line has something to keep.
  script({'P', KEY_ENTER}, {});
  select_folder(0, 0);
  expect_open_folder("PROJ1", "AAC");
  struct Case {
    char letter;
    const char *alert;
  } cases[] = {
      {'H', "Folder HELD Is In Use By Another Copy"},
      {'B', "Cannot Open Folder BAD"},
      {'L', "Folder LINKED Is A Symbolic Link - Refused"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alert);
    screens.clear();
    title_names.clear();
    // BAD, HELD, INBASKET, PROJ1: the list starts on BAD.
    if (c.letter == 'B') {
      script({KEY_HOME, KEY_ENTER}, {{}});
    } else {
      script({c.letter, KEY_ENTER}, {{}});
    }
    select_folder(0, 0);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_MESSAGE(screens[0], c.alert);
    expect_open_folder("PROJ1", "AAC");
    for (const std::string &name : title_names) EXPECT_EQ(name, "PROJ1");
    EXPECT_EQ(menu_quit, 0);
  }
  remove_tree(outside);
}

// The refusal names why the command's own handle failed, whichever handle
// the program holds its folder in (here not the shared one).
TEST_F(FolderCommands, SelectRefusesALinkOnAnyHandle) {
  std::string outside = make_temp_dir();
  make_folder("PROJ1", "AAB");
  ASSERT_EQ(rename(path("PROJ1.TSK").c_str(), (outside + "/PROJ1.TSK").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/PROJ1.TSK").c_str(), path("LINKED.TSK").c_str()), 0);
  make_folder("OWN", "AAC");
  TaskFolder own;
  task_folder_init(&own);
  ASSERT_EQ(task_folder_open(&own, data_directory, "OWN"), 0);
  // INBASKET, LINKED, OWN: the list starts on INBASKET.
  script({'L', KEY_ENTER}, {{}});
  EXPECT_EQ(::select_folder(&own, data_directory, 0, 0), 1);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_MESSAGE(screens[0], "Folder LINKED Is A Symbolic Link - Refused");
  EXPECT_STREQ(own.name, "OWN");
  EXPECT_NE(own.file, nullptr);
  EXPECT_EQ(task_folder_close(&own), 0);
  remove_tree(outside);
}

TEST_F(FolderCommands, SelectEndsTheProgramWhenNoFolderCanBeReopened) {
  write_file_bytes(path("BAD.TSK"), {1, 2, 3});
  // The open of BAD.TSK fails by its length, the reopen of INBASKET by a fault.
  fault_fail_nth_open(2);
  script({KEY_HOME, KEY_ENTER}, {{}, {}});
  select_folder(0, 0);
  fault_reset();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_MESSAGE(screens[0], "Cannot Open Folder BAD");
  EXPECT_MESSAGE(screens[1], "Cannot Reopen Folder INBASKET - WORKLARK Ends");
  EXPECT_EQ(menu_quit, 1);
  EXPECT_NE(forced_end_reason, nullptr);  // the program ends with a failure status
  forced_end_reason = nullptr;
}

TEST_F(FolderCommands, DeleteRefusals) {
  make_folder("FULL", "AAB", 2);
  make_folder("HELD", "AAC");
  hold("HELD.TSK");
  write_file_bytes(path("BAD.TSK"), {0, 0, 0});
  make_folder("KEEP", "AAD");
  make_folder("PROJ1", "AAE");
  script({'P', KEY_ENTER}, {});
  select_folder(0, 0);  // PROJ1 is the open folder
  ASSERT_STREQ(folder.name, "PROJ1");
  // The list: BAD, FULL, HELD, INBASKET, KEEP, PROJ1.
  struct Case {
    std::vector<int> pick;
    std::vector<std::vector<int>> later;  // keys after each capture
    const char *alert;
  } cases[] = {
      {{KEY_ESC}, {{}}, "Task Folder Deletion Canceled"},
      {{'P', KEY_ENTER}, {{}}, "Cannot Delete Opened Task Folder"},
      {{'I', KEY_ENTER}, {{}}, "Cannot Delete INBASKET"},
      {{'K', KEY_ENTER}, {{'N'}, {}}, "Task Folder Deletion Canceled"},
      {{'K', KEY_ENTER}, {{KEY_ESC}, {}}, "Task Folder Deletion Canceled"},
      {{'F', KEY_ENTER}, {{'y'}, {}}, "Folder is NOT Empty, Cannot Delete"},
      {{'H', KEY_ENTER}, {{'Y'}, {}}, "Cannot Read Folder HELD - Not Deleted"},
      {{KEY_HOME, KEY_ENTER}, {{'Y'}, {'N'}, {}}, "Task Folder Deletion Canceled"},  // damaged: asked again
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alert);
    screens.clear();
    title_names.clear();
    script(c.pick, c.later);
    delete_folder(0, 0);
    ASSERT_EQ(screens.size(), c.later.size());
    if (c.later.size() >= 2) {
      EXPECT_TRUE(shows(screens[0], "Proceed With Task Folder Deletion (y/n) ?"));
    }
    if (c.later.size() == 3) {
      EXPECT_TRUE(shows(screens[1], "Folder BAD Is Damaged - Delete It Anyway (y/n) ?"));
    }
    EXPECT_MESSAGE(screens.back(), c.alert);
    expect_open_folder("PROJ1", "AAE");
    EXPECT_TRUE(title_names.empty());
  }
  for (const char *name : {"FULL", "BAD", "KEEP", "INBASKET", "PROJ1", "HELD"})
    EXPECT_TRUE(file_exists(path(std::string(name) + ".TSK"))) << name;
}

TEST_F(FolderCommands, DeleteRemovesTheFolderAndItsMemos) {
  make_folder("PROJ1", "AAB");
  for (const char *memo : {"AAB00000.MMO", "AAB00001.MMO", "AAB0000Z.MMO", "AAA00000.MMO", "AAC00000.MMO"})
    write_file_bytes(path(memo), {'m'});
  write_file_bytes(path("PROJ1.SYN"), {'{', '}'});  // its sync state goes with it
  write_file_bytes(path("INBASKET.SYN"), {'{', '}'});
  // The question is captured, then answered.
  script({'P', KEY_ENTER}, {{'Y'}});
  delete_folder(0, 0);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(shows(screens[0], "Proceed With Task Folder Deletion (y/n) ?"));
  EXPECT_FALSE(file_exists(path("PROJ1.TSK")));
  for (const char *gone : {"AAB00000.MMO", "AAB00001.MMO", "AAB0000Z.MMO", "PROJ1.SYN"})
    EXPECT_FALSE(file_exists(path(gone))) << gone;
  for (const char *kept : {"AAA00000.MMO", "AAC00000.MMO", "INBASKET.TSK", "INBASKET.SYN"})
    EXPECT_TRUE(file_exists(path(kept))) << kept;
  expect_open_folder("INBASKET", "AAA");
}

// A memo of the deleted folder that another program holds stays, and the
// user is told.
TEST_F(FolderCommands, DeleteSaysWhichMemosStay) {
  make_folder("PROJ1", "AAB");
  for (const char *memo : {"AAB00000.MMO", "AAB00001.MMO"}) write_file_bytes(path(memo), {'m'});
  hold("AAB00001.MMO");
  script({'P', KEY_ENTER}, {{'Y'}, {' '}});
  delete_folder(0, 0);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(shows(screens[1], "Memo File Could Not Be Deleted"));
  EXPECT_FALSE(file_exists(path("PROJ1.TSK")));
  EXPECT_FALSE(file_exists(path("AAB00000.MMO")));
  EXPECT_TRUE(file_exists(path("AAB00001.MMO")));
}

// A half-made folder (shorter than its header) can be removed once the user
// confirms that it is damaged; the memos of other folders stay.
TEST_F(FolderCommands, DeleteOfADamagedFolderAsksAndDeletes) {
  write_file_bytes(path("BAD.TSK"), {0, 0, 0});
  write_file_bytes(path("AAA00000.MMO"), {'m'});
  script({KEY_HOME, KEY_ENTER}, {{'Y'}, {'Y'}});
  delete_folder(0, 0);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(shows(screens[1], "Folder BAD Is Damaged - Delete It Anyway (y/n) ?"));
  EXPECT_FALSE(file_exists(path("BAD.TSK")));
  EXPECT_TRUE(file_exists(path("AAA00000.MMO")));
  expect_open_folder("INBASKET", "AAA");
}

// A header whose folder code is not three letters must not turn into a
// pattern that matches every memo of the directory.
TEST_F(FolderCommands, DeleteWithADamagedFolderCodeKeepsOtherMemos) {
  make_folder("ODD", "AAB");
  std::vector<unsigned char> bytes = read_file_bytes(path("ODD.TSK"));
  bytes[4] = bytes[5] = bytes[6] = '?';
  write_file_bytes(path("ODD.TSK"), bytes);
  write_file_bytes(path("AAA00000.MMO"), {'m'});
  script({'O', KEY_ENTER}, {{'Y'}});
  delete_folder(0, 0);
  EXPECT_FALSE(file_exists(path("ODD.TSK")));
  EXPECT_TRUE(file_exists(path("AAA00000.MMO")));
}

}  // namespace
