// The folder commands of the real program in tmux: create PROJ1 from the
// Tasks menu, see it on the title line, refuse a second INBASKET, select
// INBASKET, delete PROJ1 after the question, quit; then the files.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

// Shows `text` (true), or fails the test with the screen.
bool shows(const TmuxSession &session, const std::string &text) {
  if (tmux_wait_for(session, text)) return true;
  ADD_FAILURE() << "never shown: " << text << "\n" << tmux_capture(session);
  return false;
}

// Row 1 shows the folder at column 60, and nothing after its name.
bool title_row_names(const std::string &screen, const std::string &name) {
  std::string row = screen.substr(0, screen.find('\n'));
  std::string label = "Folder: " + name;
  return row.size() >= 59 && row.compare(59, label.size(), label) == 0 &&
         row.find_first_not_of(' ', 59 + label.size()) == std::string::npos;
}

// Polls until the title line shows the folder (true) or 10 seconds pass.
bool shows_folder(const TmuxSession &session, const std::string &name) {
  for (int i = 0; i < 200; ++i) {
    if (title_row_names(tmux_capture(session), name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "title line never showed " << name << "\n" << tmux_capture(session);
  return false;
}

bool wait_until_missing(const std::string &path) {
  for (int i = 0; i < 200 && file_exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !file_exists(path);
}

// Opens the Tasks menu and runs the item shown as `item` by its letter.
bool run_tasks_item(const TmuxSession &session, const std::string &item, const std::string &letter) {
  tmux_keys(session, {"M-t"});
  if (!shows(session, item)) return false;
  tmux_type(session, letter);
  return true;
}

using FolderCommandsEndToEnd = TmuxTest;

TEST_F(FolderCommandsEndToEnd, CreateSelectDeleteFromTheMenu) {
  TmuxSession &s = start_past_title();
  ASSERT_TRUE(shows(s, "Are You Normally Open On Weekends"));
  tmux_type(s, "n");
  ASSERT_TRUE(shows_folder(s, "INBASKET"));

  // Tasks / Create: the form, the name, the flash and the title line.
  ASSERT_TRUE(shows(s, "Select, Create, Work With Task Folders"));
  ASSERT_TRUE(run_tasks_item(s, "Create  ", "c"));
  ASSERT_TRUE(shows(s, "Folder to Create (without ext): [........]"));
  tmux_type(s, "proj1");
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(shows(s, "New Folder Created"));
  ASSERT_TRUE(shows_folder(s, "PROJ1"));

  // Creating a folder that exists is refused; PROJ1 stays open.
  ASSERT_TRUE(run_tasks_item(s, "Create  ", "c"));
  ASSERT_TRUE(shows(s, "Folder to Create (without ext)"));
  tmux_type(s, "inbasket");
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(shows(s, "Folder Already Exists"));
  tmux_keys(s, {"Space"});
  ASSERT_TRUE(shows_folder(s, "PROJ1"));

  // Tasks / Select: the list starts on INBASKET.
  ASSERT_TRUE(run_tasks_item(s, "Select  ", "s"));
  ASSERT_TRUE(shows(s, "Pick A Task Folder"));
  ASSERT_TRUE(shows(s, "INBASKET    PROJ1"));
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(shows(s, "Folder Opened"));
  ASSERT_TRUE(shows_folder(s, "INBASKET"));

  // PROJ1 was written back when it was closed: a new empty folder, code AAB.
  std::vector<unsigned char> proj1 = read_file_bytes(dir + "/PROJ1.TSK");
  ASSERT_EQ(proj1.size(), 8u + 1472u);
  EXPECT_EQ(std::vector<unsigned char>(proj1.begin(), proj1.begin() + 8),
            std::vector<unsigned char>({0, 0, 0, 0, 'A', 'A', 'B', 0}));

  // Tasks / Delete PROJ1, answering the question; its defaults memo goes
  // with it, another folder's memo stays.
  write_file_bytes(dir + "/AAB00000.MMO", {'m'});
  write_file_bytes(dir + "/AAA00000.MMO", {'m'});
  ASSERT_TRUE(run_tasks_item(s, "Delete  ", "e"));
  ASSERT_TRUE(shows(s, "Pick Folder to Delete"));
  tmux_type(s, "P");
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(shows(s, "Proceed With Task Folder Deletion (y/n) ?"));
  tmux_type(s, "y");
  EXPECT_TRUE(wait_until_missing(dir + "/PROJ1.TSK"));
  ASSERT_TRUE(shows_folder(s, "INBASKET"));

  // Quit.
  ASSERT_TRUE(shows(s, "Select, Create, Work With Task Folders"));
  tmux_keys(s, {"M-q"});
  ASSERT_TRUE(shows(s, "Return to Operating System"));
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(shows(s, "[exit 0]"));

  EXPECT_FALSE(file_exists(dir + "/PROJ1.TSK"));
  EXPECT_FALSE(file_exists(dir + "/AAB00000.MMO"));
  EXPECT_TRUE(file_exists(dir + "/AAA00000.MMO"));
  EXPECT_EQ(file_length(dir + "/INBASKET.TSK"), 8 + 1472);
  std::vector<unsigned char> config = read_file_bytes(dir + "/TSK.CFG");
  ASSERT_EQ(config.size(), 85u);
  // INBASKET took AAA and PROJ1 AAB: the next folder gets AAC.
  EXPECT_EQ(std::string(config.begin() + 42, config.begin() + 46), std::string("AAC\0", 4));
}

}  // namespace
