// Export, Import, Copy and Move as the user drives them on the memory
// console: the forms and pick lists, the file names on disk, the messages,
// and Select taking a folder's NAME.CPY in.
//
// A message is captured while it waits: a click on a capture zone ends the
// wait, records the screen and queues the keys of the next stage.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "tasks/screens/folder_commands.h"
#include "tasks/screens/transfer_commands.h"
#include "transfer_fixture.h"
#include "ui/form.h"
#include "ui/menu_bar.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/ui_fixture.h"

namespace {

std::vector<std::string> messages;  // the text of row 12 at each capture
std::vector<std::vector<int>> stages;
size_t next_stage = 0;

void arm_capture() {
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);
}

void capture_zone(void *, const char *, int, int, int) {
  // The text between the message window's sides, without its margins.
  std::string row = console_row_text(12);
  size_t left = row.find('\xB3'), right = row.rfind('\xB3');
  std::string text = left < right ? row.substr(left + 1, right - left - 1) : "";
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  messages.push_back(text);
  if (next_stage < stages.size()) {
    for (int key : stages[next_stage]) keyboard_queue_key(key);
    if (++next_stage < stages.size()) arm_capture();
  }
}

class TransferCommands : public TransferTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TransferTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    set_enter_mode(1);
    messages.clear();
    add_bar_zone(80, 1, 80, 1, capture_zone, "", 0);
  }
  void TearDown() override {
    clear_bar_zones();
    mouse_released();
    stop_memory_screen();
    TransferTest::TearDown();
  }
  // Queues the first keys; each later entry when a message has been captured.
  void script(const std::vector<int> &first, const std::vector<std::vector<int>> &later) {
    for (int key : first) keyboard_queue_key(key);
    stages = later;
    next_stage = 0;
    if (!stages.empty()) arm_capture();
  }
  // The message windows' texts, each trimmed of its frame.
  bool said(const std::string &text) {
    for (const std::string &m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TransferCommands, ExportStoresTheNameUpperCaseAndImportFindsIt) {
  add("exported", "1", true, "memo");
  script({'p', 'r', 'o', 'j', KEY_ENTER}, {});
  EXPECT_EQ(export_tagged(&folder, data_directory), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(file_exists(path("PROJ.EXP")));
  EXPECT_FALSE(file_exists(path("proj.EXP")));
  EXPECT_EQ(file_length(path("PROJ.EXP")), 185 + 2 + 4);

  open("B");
  script({KEY_ENTER}, {});  // PROJ is the one name of the list
  EXPECT_EQ(import_tasks(&folder, data_directory), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(count_on_disk("B"), 1);
  EXPECT_TRUE(file_exists(path("PROJ.EXP")));
}

TEST_F(TransferCommands, EmptyExportAndItsImportSaySoAndCancelsAlert) {
  add("not tagged", "1", false);
  script({'n', KEY_ENTER}, {{}});
  export_tagged(&folder, data_directory);
  EXPECT_EQ(messages, std::vector<std::string>({"No Tagged Tasks Found"}));
  EXPECT_EQ(file_length(path("N.EXP")), 0);

  messages.clear();
  script({KEY_ENTER}, {{}});
  EXPECT_EQ(import_tasks(&folder, data_directory), 0);
  EXPECT_EQ(messages, std::vector<std::string>({"No Tasks Found"}));

  open("B");
  messages.clear();
  script({'e', KEY_ENTER}, {{}, {}});
  export_tagged(&folder, data_directory);
  EXPECT_EQ(messages, std::vector<std::string>({"Database Empty", "No Tagged Tasks Found"}));

  messages.clear();
  script({KEY_ESC}, {{KEY_ESC}, {}});
  export_tagged(&folder, data_directory);
  import_tasks(&folder, data_directory);
  EXPECT_EQ(messages, std::vector<std::string>({"Task Export Canceled", "Task Import Canceled"}));
}

TEST_F(TransferCommands, CancelledMoveRemovesNothing) {
  add("stays");
  script({KEY_ESC}, {{}});
  EXPECT_EQ(move_tagged(&folder, data_directory), 0);
  EXPECT_EQ(messages, std::vector<std::string>({"Move Canceled"}));
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks()[0].flags, TASK_TAGGED);
  EXPECT_TRUE(find_files(dir.c_str(), "*.CPY").empty());
}

TEST_F(TransferCommands, CopyThenSelectShowsTheTasksInTheTarget) {
  add("one");
  add("two", "2");
  add("three", "3");
  script({'B', KEY_ENTER}, {{}});
  EXPECT_EQ(copy_tagged(&folder, data_directory), 1);
  EXPECT_EQ(messages, std::vector<std::string>({"Copy Completed"}));
  EXPECT_EQ(tasks().size(), 3u);

  messages.clear();
  script({'B', KEY_ENTER}, {});
  EXPECT_EQ(select_folder(&folder, data_directory, 0, 0), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_STREQ(folder.name, "B");
  std::vector<SeenTask> arrived = tasks();
  ASSERT_EQ(arrived.size(), 3u);
  for (const SeenTask &task : arrived) EXPECT_EQ(task.flags, TASK_TAGGED | TASK_NEW);
  EXPECT_FALSE(file_exists(path("B.CPY")));
  EXPECT_EQ(count_on_disk("B"), 3);
}

TEST_F(TransferCommands, MoveCompletesWithTheTasksGone) {
  add("moving");
  add("staying", "2", false);
  script({'B', KEY_ENTER}, {{}});
  EXPECT_EQ(move_tagged(&folder, data_directory), 1);
  EXPECT_EQ(messages, std::vector<std::string>({"Move Completed"}));
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks()[0].description, "staying");
}

TEST_F(TransferCommands, DamagedImportSaysHowManyArrived) {
  add("one");
  add("two", "2");
  script({'c', 'u', 't', KEY_ENTER}, {});
  export_tagged(&folder, data_directory);
  std::vector<unsigned char> bytes = read_file_bytes(path("CUT.EXP"));
  bytes.pop_back();
  write_file_bytes(path("CUT.EXP"), bytes);
  open("B");
  script({KEY_ENTER}, {{}});
  EXPECT_EQ(import_tasks(&folder, data_directory), 1);
  EXPECT_EQ(messages, std::vector<std::string>({"Damaged Entry - 1 Tasks Taken In From CUT.EXP"}));
  EXPECT_EQ(count_on_disk("B"), 1);
}

}  // namespace
