// Drives a program in a real xterm on a private Xvfb display. Keys go in
// through xdotool's XTEST events (xterm ignores sent events by default, so
// they must look like a real keyboard); the screen comes back through
// xterm's print-immediate action, bound to Shift-Ctrl-F12, a key the program
// never reads. Everything else about the xterm is its default: no user
// resources reach it (HOME is the test's own directory).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The fixture: a fresh data directory and an Xvfb server of its own for each
// test; the tear-down ends the xterm and the server and removes the
// directories whether the test passed or failed. A missing Xvfb, xterm or
// xdotool fails the test and names the program and its Debian package.
class XtermTest : public ::testing::Test {
 protected:
  std::string dir;        // the data directory
  std::string work_dir;   // HOME of the xterm, its screen dumps and the server's log
  int xvfb_pid = -1;
  int xterm_pid = -1;
  int display = -1;       // the server's display number, held by its lock file
  std::string window;     // the xterm's window id

  void SetUp() override;
  void TearDown() override;
  // Loads the keymap with the extra keys, then starts `command` (a shell
  // command line) in the data directory in an 80x25 xterm with a UTF-8
  // locale and gives that window the keyboard.
  // After the command ends the xterm shows "[exit N]", then the bytes of
  // every key typed there in hex (" 1b 72"), so a test can see how the
  // terminal was left.
  bool start_xterm(const std::string &command);
  // Starts worklark with `options` on the data directory.
  bool start_worklark(const std::string &options = "-c");
  // The screen's text, one line per row without trailing blanks; empty when
  // the dump did not come.
  std::string capture();
  bool wait_for(const std::string &text, int timeout_ms = 30000);
  bool wait_gone(const std::string &text, int timeout_ms = 30000);
  // xdotool key names: "alt+r", "space", "Return", "F6", "Insert".
  void keys(const std::vector<std::string> &names);
  // Characters typed as a user would; those beyond ASCII must be among the
  // driver's EXTRA_KEYS, keys of their own in the xterm's keymap.
  void type(const std::string &text);

 private:
  int xdotool(const std::string &arguments, std::string *output = nullptr);
};
