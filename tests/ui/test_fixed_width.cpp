// Fixed-width fields written at the cursor: cut or padded to their width,
// and nothing written past it.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "ui/fixed_width.h"
#include "ui/ui_fixture.h"

namespace {

class FixedWidth : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_memory_screen(false)); }
  void TearDown() override { stop_memory_screen(); }
};

TEST_F(FixedWidth, FieldsAreCutOrPaddedToTheirWidth) {
  struct Case {
    const char *text;
    int width;
    // Selects put_code8, which is expected to write eight characters even for a width of 6, and to
    // pad with blanks beyond eight.
    bool code8;
    const char *out;
  } cases[] = {
      {"ab  ", 5, false, "ab   "},      {"abcdef", 3, false, "abc"},
      {"a b", 4, false, "a b "},        {"", 2, false, "  "},
      {"12/31/79xx", 10, true, "12/31/79  "}, {"12/31/79xx", 6, true, "12/31/79"},
      {"12/31/79", 8, true, "12/31/79"},
  };
  // The row is filled with marks first, so a missing pad or a character written past the width
  // shows up.
  const std::string marks(12, '#');
  for (const Case &c : cases) {
    con_gotoxy(1, 10);
    for (char mark : marks) con_putch(mark);
    con_gotoxy(1, 10);
    if (c.code8)
      put_code8(c.text, c.width);
    else
      put_padded(c.text, c.width);
    std::string expected = c.out;
    // The marks behind the field must survive: for "ab  " at width 5, seven of the twelve remain.
    expected += marks.substr(expected.size());
    EXPECT_EQ(console_row_text(10).substr(0, marks.size()), expected) << c.text << " " << c.width;
  }
}

}  // namespace
