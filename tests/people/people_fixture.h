// Shared set-up of the people tests: a temporary data directory, the virtual
// clock, the memory console (for the questions and alerts), and another
// process that holds a file the way a second copy of the program would.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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
  // A text field filled as the form fills it: the text, blanks to its width.
  static void set_text(char *field, size_t size, const char *text) {
    memset(field, ' ', size - 1);
    memcpy(field, text, strlen(text));
    field[size - 1] = 0;
  }
  // Allocates a person in the open database and links it into the list.
  static int add_person(const char *department, const char *name, const char *phone = "",
                        const char *street = "") {
    int record = record_file_allocate(resource_file);
    EXPECT_GT(record, 0);
    ResourceRecord person;
    init_resource_head(&person);
    set_text(person.name, sizeof person.name, name);
    strcpy(person.department, department);
    set_text(person.phone, sizeof person.phone, phone);
    set_text(person.street, sizeof person.street, street);
    person.serial = record;
    EXPECT_GE(record_file_write(resource_file, static_cast<uint16_t>(record), &person, RECORD_IN_USE), 0);
    EXPECT_EQ(resource_insert(record, &person), 0);
    return record;
  }
};
