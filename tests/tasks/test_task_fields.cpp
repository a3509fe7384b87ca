// The text a search looks in and what matches it: the fields trimmed and
// upper-cased, a field cut at a zero byte, the number with at least seven
// digits, and a digits-only search that names the number in any count of
// leading zeros.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tasks/task_fields.h"

namespace {

TaskRecord sample_task() {
  TaskRecord task;
  init_header_record(&task);
  memcpy(task.recorded_by, "ann         ", 12);
  memcpy(task.project_id, "PRJ-1  ", 7);
  memcpy(task.assigned_to, "Bob Smith   ", 12);
  memcpy(task.systems_affected, "net", 3);
  task.systems_affected[3] = '\0';  // the rest of the field is not text
  memcpy(task.systems_affected + 4, "HIDDEN", 6);
  memcpy(task.description, "Call about the \x84 printer", 24);
  task.task_number = 42;
  return task;
}

TEST(SearchTextTest, FieldsAreTrimmedUpperCasedAndJoined) {
  TaskRecord task = sample_task();
  char text[SEARCH_TEXT_SIZE];
  search_text(&task, text);
  EXPECT_STREQ(text, "ANN|PRJ-1|BOB SMITH|NET|0000042|CALL ABOUT THE \x84 PRINTER");
  task.task_number = 4294967295u;
  memset(task.description, 'x', sizeof task.description);  // no zero byte at all
  search_text(&task, text);
  EXPECT_STREQ(text, ("ANN|PRJ-1|BOB SMITH|NET|4294967295|" + std::string(sizeof task.description, 'X')).c_str());
}

TEST(SearchTextTest, MatchesAcrossFieldsAndByNumber) {
  TaskRecord task = sample_task();
  struct Case {
    const char *wanted;
    int matches;
  } cases[] = {
      {"SMITH", 1}, {"PRJ-1|BOB", 1}, {"NET|0000042", 1}, {"HIDDEN", 0}, {"smith", 0},
      {"42", 1},    {"0000000042", 1}, {"00000000042", 0}, {"43", 0},    {"", 1},
      {"PRINTER", 1}, {"PRINTERS", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(task_matches(&task, c.wanted), c.matches) << c.wanted;
}

}  // namespace
