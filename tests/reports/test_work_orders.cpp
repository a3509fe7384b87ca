// Full Page work orders print the memo a user saved in the task form's memo
// editor (F10), line by line, beside the tasks that have none.
#include <gtest/gtest.h>

#include <string>

#include "reports/screens/task_reports.h"
#include "tasks/screens/task_editing.h"
#include "report_fixture.h"

namespace {

class WorkOrders : public ReportFixture {};

TEST_F(WorkOrders, PrintTheMemoSavedInTheEditor) {
  TaskFields fields = {7, "JONES", "Oil the press", "1", "030126", "", "", "", "   1.00", "   0.00", false};
  ASSERT_NO_FATAL_FAILURE(add_task(&folder, fields));
  fields.number = 8;
  ASSERT_NO_FATAL_FAILURE(add_task(&folder, fields));
  // F10 in the task form: the memo editor, two lines typed, Esc, save.
  TaskRecord task{};
  task.task_number = 7;
  keys(text_keys("Call the service man"));
  keys({KEY_ENTER});
  keys(text_keys("before Friday"));
  keys({KEY_ESC, 'Y'});
  edit_task_memo(&folder, data_directory, &task);
  ASSERT_EQ(task.memo_mark, '+');

  keys(file_named("ORDERS"));
  keys({'T', 'A'});
  arm_message_shot();
  report_full_page(&folder, today, &reports);
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  std::string text = file_text("ORDERS.PRT");
  std::string indent(11, ' ');
  std::string first = indent + "Call the service man" + std::string(35, ' ') + "\r\n\r";
  std::string second = indent + "before Friday" + std::string(42, ' ') + "\r\n\r";
  std::string blank = indent + std::string(55, ' ') + "\r\n\r";
  const std::string memo_heading = "      Memo\r\n      \r\n";
  size_t memo = text.find(memo_heading);
  ASSERT_NE(memo, std::string::npos);
  size_t lines = memo + memo_heading.size();
  EXPECT_EQ(text.substr(lines, first.size()), first);
  EXPECT_EQ(text.substr(lines + first.size(), second.size()), second);
  EXPECT_EQ(text.substr(lines + first.size() + second.size(), blank.size()), blank);
  // All 45 lines on task 7's page, none on task 8's.
  size_t page_end = text.find('\f', memo);
  size_t count = 0;
  for (size_t at = text.find("\n\r", lines); at < page_end; at = text.find("\n\r", at + 1)) ++count;
  EXPECT_EQ(count, 45u);
  size_t second_memo = text.find(memo_heading, page_end);
  ASSERT_NE(second_memo, std::string::npos);
  EXPECT_EQ(text[second_memo + memo_heading.size()], '\f');
}

}  // namespace
