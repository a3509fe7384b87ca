// Shared set-up of the people tests: a temporary data directory, the virtual
// clock, the memory console (for the questions and alerts), and another
// process that holds a file the way a second copy of the program would.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "people/calendar.h"
#include "people/resources.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "held_file.h"
#include "test_support.h"
#include "ui/screen.h"

class PeopleTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    alarm(30);  // a question waiting for keys that never come fails the test
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(set_data_directory(dir.c_str()), 0);
    clock_use_virtual(true);
    clock_set_virtual(2026, 3, 5, 9 * 3600);
    ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
    keyboard_clear();
    init_screen(2, 1, 0xB0, 0);
  }
  void TearDown() override {
    calendar_close();
    resource_close();
    while (top_window) close_window();
    shutdown_screen();
    console_close();
    keyboard_clear();
    set_data_directory(".");
    remove_tree(dir);
    alarm(0);
  }
  std::string path(const char *name) { return dir + "/" + name; }
};
