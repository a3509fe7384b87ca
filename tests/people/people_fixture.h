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
#include "data_dir_fixture.h"
#include "held_file.h"
#include "test_support.h"
#include "ui/screen.h"
#include "ui/windows.h"

class PeopleTest : public DataDirTest {
 protected:
  void SetUp() override {
    alarm(30);  // a question waiting for keys that never come fails the test
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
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
    DataDirTest::TearDown();
    alarm(0);
  }
};
