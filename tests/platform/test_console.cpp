/*
 * Drives the text-screen functions on the memory console and checks the cells they leave. The
 * fixture opens the console and fills video_buffer with a sentinel; a test then writes through the
 * con_ functions and reads back through cells, row text, the cursor or the whole buffer. Columns
 * and rows count from 1. The window and the current attribute are shared state: writing, clearing
 * and cursor calls work relative to the window, while cell, puttext, movetext and scroll calls
 * take screen coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/console.h"

namespace {

// The memory console with every cell set to a sentinel, so that any write
// outside the intended area shows.
class Conio : public ::testing::Test {
 protected:
  static constexpr uint16_t SENTINEL = 0x4E23;  // '#' yellow on red
  void SetUp() override {
    ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
    // Filled after opening, so whatever the console held at that point is overwritten.
    for (uint16_t &c : video_buffer) c = SENTINEL;
  }
  // Cells outside the rectangle are still the sentinel.
  void expect_untouched_outside(int left, int top, int right, int bottom) {
    for (int row = 1; row <= SCREEN_ROWS; row++)
      for (int col = 1; col <= SCREEN_COLUMNS; col++) {
        if (col >= left && col <= right && row >= top && row <= bottom) continue;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(con_get_cell(col, row), SENTINEL) << "column " << col << " row " << row;
      }
  }
  // Column 1 is index 0, hence left - 1: columns 10 to 14 become substr(9, 5).
  std::string text(int left, int right, int row) { return console_row_text(row).substr(left - 1, right - left + 1); }
};

TEST_F(Conio, WritesOutsideTheScreenAreClipped) {
  std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
  con_put_cell(0, 1, 'x', 7);
  con_put_cell(81, 1, 'x', 7);
  con_put_cell(1, 0, 'x', 7);
  con_put_cell(1, 26, 'x', 7);
  EXPECT_EQ(con_get_cell(0, 0), 0);
  EXPECT_EQ(con_get_cell(81, 25), 0);
  EXPECT_EQ(console_cell_char(1, 26), -1);
  EXPECT_EQ(console_row_text(0), "");

  // A rectangle half off the screen: only its on-screen part is written.
  std::vector<uint16_t> cells(10 * 4, 0x1741);
  // The rectangle is 10 by 4 cells, of which 5 columns (76 to 80) and 2 rows (24 and 25) lie on
  // the screen.
  con_puttext(76, 24, 85, 27, cells.data());
  EXPECT_EQ(con_get_cell(76, 24), 0x1741);
  EXPECT_EQ(con_get_cell(80, 25), 0x1741);
  expect_untouched_outside(76, 24, 80, 25);

  // Scroll, movetext and the window with wild coordinates stay inside.
  con_scroll(-5, -5, 200, 1, 1, 0x07);
  con_movetext(70, 1, 80, 1, 75, 30);
  con_movetext(-100, -100, 1000, 1000, 5, 5);
  con_window(70, 20, 90, 30);
  int l, t, r, b;
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 70);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(b, 25);
  con_textattr(0x1F);
  // The clipped window holds 11 by 6 = 66 cells, so 500 characters force repeated scrolling in the
  // corner of the screen.
  for (int i = 0; i < 500; i++) con_putch('a' + i % 26);
  con_window(50, 10, 40, 12);  // empty: refused
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 70);
}

TEST_F(Conio, PutchWrapsAndScrollsInsideItsWindow) {
  con_window(10, 5, 14, 7);  // 5 wide, 3 high
  con_textattr(0x1E);
  // ABCDE, FGHIJ and KLMNO fill the three rows; P needs a fourth, so the first row scrolls out.
  con_cputs("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(text(10, 14, 5), "FGHIJ");
  EXPECT_EQ(text(10, 14, 6), "KLMNO");
  EXPECT_EQ(text(10, 14, 7), "P    ");
  EXPECT_EQ(console_cell_attr(14, 7), 0x1E);  // the scrolled-in line is blank in the current attribute
  EXPECT_EQ(con_wherex(), 2);
  EXPECT_EQ(con_wherey(), 3);
  int col, row, shape;
  console_cursor(&col, &row, &shape);
  // Window position (2, 3) is screen column 10 + 2 - 1 = 11 and row 5 + 3 - 1 = 7.
  EXPECT_EQ(col, 11);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(shape, CURSOR_NORMAL);
  expect_untouched_outside(10, 5, 14, 7);

  // Line end, carriage return, backspace; positions outside are ignored.
  con_clrscr();
  // The line end also returns to column 1. After "cd" the carriage return lets X replace c, the
  // backspace steps back onto X, and Y replaces it, giving "Yd" with the cursor at column 2.
  con_cputs("ab\ncd\rX\bY");
  EXPECT_EQ(text(10, 14, 5), "ab   ");
  EXPECT_EQ(text(10, 14, 6), "Yd   ");
  con_gotoxy(6, 1);
  EXPECT_EQ(con_wherex(), 2);
  con_gotoxy(5, 3);
  EXPECT_EQ(con_wherex(), 5);
  EXPECT_EQ(con_wherey(), 3);
  int beeps = console_beep_count();
  con_putch('\a');
  EXPECT_EQ(console_beep_count(), beeps + 1);
  expect_untouched_outside(10, 5, 14, 7);
}

TEST_F(Conio, ClearsUseTheCurrentAttributeAndStayInTheWindow) {
  con_window(3, 3, 8, 4);
  con_textattr(0x70);
  con_clrscr();
  // A cell holds the attribute in its high byte and the character in its low byte: 0x70 and a
  // space, 0x20.
  EXPECT_EQ(con_get_cell(3, 3), 0x7020);
  EXPECT_EQ(con_get_cell(8, 4), 0x7020);
  expect_untouched_outside(3, 3, 8, 4);
  con_cputs("abcdef");
  // Window column 3 is screen column 5, so clearing to the line end touches columns 5 to 8 and
  // leaves "ab" in the old attribute.
  con_gotoxy(3, 1);
  con_textattr(0x17);
  con_clreol();
  EXPECT_EQ(text(3, 8, 3), "ab    ");
  EXPECT_EQ(console_cell_attr(4, 3), 0x70);
  EXPECT_EQ(console_cell_attr(5, 3), 0x17);
  EXPECT_EQ(console_cell_attr(8, 4), 0x70);
  EXPECT_EQ(con_wherex(), 3);
}

TEST_F(Conio, MovetextHandlesOverlapInEveryDirection) {
  con_textattr(0x07);
  con_gotoxy(1, 1);
  con_cputs("ABCDEFGHIJ");
  // A plain left-to-right copy would read cells it had already overwritten and repeat AB all along
  // the row.
  con_movetext(1, 1, 8, 1, 3, 1);  // right, overlapping
  EXPECT_EQ(text(1, 10, 1), "ABABCDEFGH");
  // Only columns 1 to 8 are written, so the old G and H remain in columns 9 and 10.
  con_movetext(3, 1, 10, 1, 1, 1);  // left, overlapping
  EXPECT_EQ(text(1, 10, 1), "ABCDEFGHGH");

  con_gotoxy(1, 2);
  con_cputs("1234");
  con_gotoxy(1, 3);
  con_cputs("5678");
  con_movetext(1, 1, 4, 3, 1, 2);  // down, overlapping
  EXPECT_EQ(text(1, 4, 2), "ABCD");
  EXPECT_EQ(text(1, 4, 3), "1234");
  EXPECT_EQ(text(1, 4, 4), "5678");

  // A destination running off the screen copies what fits.
  con_movetext(1, 1, 4, 1, 78, 25);
  EXPECT_EQ(text(78, 80, 25), "ABC");
}

TEST_F(Conio, GettextPuttextRoundTripAndScrollBothWays) {
  // The multiplier is odd, so the products stay distinct in 16 bits and a misplaced cell shows.
  for (int i = 0; i < SCREEN_CELLS; i++) video_buffer[i] = static_cast<uint16_t>(i * 7919);
  std::vector<uint16_t> saved(30 * 10);
  con_gettext(20, 5, 49, 14, saved.data());
  EXPECT_EQ(saved[0], con_get_cell(20, 5));
  EXPECT_EQ(saved[30 * 9 + 29], con_get_cell(49, 14));
  std::vector<uint16_t> whole(video_buffer, video_buffer + SCREEN_CELLS);
  con_window(20, 5, 49, 14);
  con_clrscr();
  con_puttext(20, 5, 49, 14, saved.data());
  EXPECT_EQ(std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS), whole);

  uint16_t top = con_get_cell(2, 2), below = con_get_cell(2, 3), bottom_cell = con_get_cell(2, 4);
  con_scroll(1, 2, 10, 4, 1, 0x30);
  EXPECT_EQ(con_get_cell(2, 2), below);
  EXPECT_EQ(con_get_cell(2, 3), bottom_cell);
  EXPECT_EQ(con_get_cell(2, 4), 0x3020);
  // A negative count scrolls down: row 2 lands on row 4, and rows 2 and 3 become blank.
  con_scroll(1, 2, 10, 4, -2, 0x40);
  EXPECT_EQ(con_get_cell(2, 2), 0x4020);
  EXPECT_EQ(con_get_cell(2, 3), 0x4020);
  EXPECT_EQ(con_get_cell(2, 4), below);
  EXPECT_NE(top, below);
  // Column 11 of row 2 is index (2 - 1) * 80 + (11 - 1) = 90.
  EXPECT_EQ(con_get_cell(11, 2), whole[80 + 10]);  // outside the columns: unchanged
}

TEST_F(Conio, MemoryBackendReportsRowsCellsAndCursorShape) {
  EXPECT_EQ(console_backend(), CONSOLE_MEMORY);
  con_put_cell(80, 25, 0xC9, 0x1E);
  EXPECT_EQ(console_cell_char(80, 25), 0xC9);
  EXPECT_EQ(console_cell_attr(80, 25), 0x1E);
  EXPECT_EQ(console_row_text(25)[79], '\xc9');
  con_set_cursor_shape(CURSOR_INSERT);
  EXPECT_EQ(con_get_cursor_shape(), CURSOR_INSERT);
  console_close();
  // Closing a console that is already closed must be harmless.
  console_close();
}

}  // namespace
