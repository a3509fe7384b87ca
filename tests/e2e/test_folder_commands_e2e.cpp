// The folder commands of the real program in tmux: create PROJ1 from the
// Tasks menu, see it on the title line, refuse a second INBASKET, select
// INBASKET, delete PROJ1 after the question, quit; then the files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// One tmux server of our own, with one 80x25 window running a command.
struct TmuxSession {
  std::string socket = "wl-folders-" + std::to_string(getpid());

  ~TmuxSession() { tmux("kill-server"); }

  int tmux(const std::string &arguments, std::string *output = nullptr) {
    return run_command("tmux -L " + socket + " " + arguments + " 2>/dev/null", output);
  }
  bool start(const std::string &command) {
    return tmux("new-session -d -x 80 -y 25 \"" + command + "\"") == 0;
  }
  std::vector<std::string> screen() {
    std::string text;
    tmux("capture-pane -p", &text);
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      rows.push_back(text.substr(start, end - start));
    return rows;
  }
  static bool contains(const std::vector<std::string> &rows, const std::string &needle) {
    for (const std::string &row : rows)
      if (row.find(needle) != std::string::npos) return true;
    return false;
  }
  // Polls the pane until `needle` shows (true) or 10 seconds pass.
  bool wait_for(const std::string &needle) {
    for (int i = 0; i < 200; ++i) {
      if (contains(screen(), needle)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << needle << "\n" << dump();
    return false;
  }
  // Polls until row 1 shows the folder at column 60.
  bool wait_for_title(const std::string &name) {
    for (int i = 0; i < 200; ++i) {
      std::vector<std::string> rows = screen();
      if (!rows.empty() && rows[0].size() >= 59 && rows[0].compare(59, 8 + name.size(), "Folder: " + name) == 0 &&
          rows[0].find_first_not_of(' ', 59 + 8 + name.size()) == std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "title line never showed " << name << "\n" << dump();
    return false;
  }
  std::string dump() {
    std::string all;
    for (const std::string &row : screen()) all += row + "\n";
    return all;
  }
  void keys(const std::string &arguments) { tmux("send-keys " + arguments); }
};

bool wait_until_missing(const std::string &path) {
  for (int i = 0; i < 200 && file_exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !file_exists(path);
}

TEST(FolderCommandsEndToEnd, CreateSelectDeleteFromTheMenu) {
  if (run_command("command -v tmux >/dev/null", nullptr) != 0) GTEST_SKIP() << "tmux is not installed";
  std::string dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  TmuxSession session;
  ASSERT_TRUE(session.start("cd " + dir + " && TERM=xterm-256color " + built_program("worklark") + " -c -d" + dir +
                            "; echo WL_EXIT=\\$?; sleep 60"));

  ASSERT_TRUE(session.wait_for("Are You Normally Open On Weekends"));
  session.keys("n");
  ASSERT_TRUE(session.wait_for_title("INBASKET"));

  // Tasks / Create: the form, the name, the flash and the title line.
  ASSERT_TRUE(session.wait_for("Select, Create, Work With Task Folders"));
  session.keys("M-t");
  ASSERT_TRUE(session.wait_for("Create  "));
  session.keys("c");
  ASSERT_TRUE(session.wait_for("Folder to Create (without ext): [........]"));
  session.keys("proj1 Enter");
  ASSERT_TRUE(session.wait_for("New Folder Created"));
  ASSERT_TRUE(session.wait_for_title("PROJ1"));

  // Creating a folder that exists is refused; PROJ1 stays open.
  session.keys("M-t");
  ASSERT_TRUE(session.wait_for("Create  "));
  session.keys("c");
  ASSERT_TRUE(session.wait_for("Folder to Create (without ext)"));
  session.keys("inbasket Enter");
  ASSERT_TRUE(session.wait_for("Folder Already Exists"));
  session.keys("Space");
  ASSERT_TRUE(session.wait_for_title("PROJ1"));

  // Tasks / Select: the list starts on INBASKET.
  session.keys("M-t");
  ASSERT_TRUE(session.wait_for("Select  "));
  session.keys("s");
  ASSERT_TRUE(session.wait_for("Pick A Task Folder"));
  ASSERT_TRUE(session.wait_for("INBASKET    PROJ1"));
  session.keys("Enter");
  ASSERT_TRUE(session.wait_for("Folder Opened"));
  ASSERT_TRUE(session.wait_for_title("INBASKET"));

  // PROJ1 was written back when it was closed: a new empty folder, code AAB.
  std::vector<unsigned char> proj1 = read_file_bytes(dir + "/PROJ1.TSK");
  ASSERT_EQ(proj1.size(), 8u + 1472u);
  EXPECT_EQ(std::vector<unsigned char>(proj1.begin(), proj1.begin() + 8),
            std::vector<unsigned char>({0, 0, 0, 0, 'A', 'A', 'B', 0}));

  // Tasks / Delete PROJ1, answering the question; its defaults memo goes
  // with it, another folder's memo stays.
  write_file_bytes(dir + "/AAB00000.MMO", {'m'});
  write_file_bytes(dir + "/AAA00000.MMO", {'m'});
  session.keys("M-t");
  ASSERT_TRUE(session.wait_for("Delete  "));
  session.keys("e");
  ASSERT_TRUE(session.wait_for("Pick Folder to Delete"));
  session.keys("P Enter");
  ASSERT_TRUE(session.wait_for("Proceed With Task Folder Deletion (y/n) ?"));
  session.keys("y");
  EXPECT_TRUE(wait_until_missing(dir + "/PROJ1.TSK"));
  ASSERT_TRUE(session.wait_for_title("INBASKET"));

  // Quit.
  ASSERT_TRUE(session.wait_for("Select, Create, Work With Task Folders"));
  session.keys("M-q");
  ASSERT_TRUE(session.wait_for("Return to Operating System"));
  session.keys("Enter");
  ASSERT_TRUE(session.wait_for("WL_EXIT=0"));

  EXPECT_FALSE(file_exists(dir + "/PROJ1.TSK"));
  EXPECT_FALSE(file_exists(dir + "/AAB00000.MMO"));
  EXPECT_TRUE(file_exists(dir + "/AAA00000.MMO"));
  EXPECT_EQ(file_length(dir + "/INBASKET.TSK"), 8 + 1472);
  std::vector<unsigned char> config = read_file_bytes(dir + "/TSK.CFG");
  ASSERT_EQ(config.size(), 85u);
  // INBASKET took AAA and PROJ1 AAB: the next folder gets AAC.
  EXPECT_EQ(std::string(config.begin() + 42, config.begin() + 46), std::string("AAC\0", 4));
  remove_tree(dir);
}

}  // namespace
