// The video buffer and the conio-style text-window layer over it, and the
// choice of backend that shows it. Every write is clipped: nothing outside
// the 2000 cells is ever touched, whatever coordinates a caller passes.
#include "platform/console.h"

#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal.h"

// Keeps the screen as an array of cells that the con_ functions edit in memory. console_present
// hands that array to the terminal writer, so a change to the cells shows only after that call;
// the bell alone goes out at once. The window, cursor, attribute and cursor shape are shared
// state: text output adds the window origin to the relative cursor, while the rectangle and
// single-cell calls take screen coordinates and ignore the window. console_open resets all of this
// before either backend starts. With the memory backend the same array is simply read back.
uint16_t video_buffer[SCREEN_CELLS];

namespace {

// A space (0x20) in the low byte and attribute 0x07 in the high byte, the same attribute that text
// starts with.
constexpr uint16_t BLANK = 0x0720;

ConsoleBackend backend = CONSOLE_MEMORY;
bool memory_mouse = false;
// An atexit handler cannot be withdrawn, so this stays set across close and reopen to keep it from
// being registered twice.
bool exit_hook_registered = false;
int beeps = 0;
char error_text[256] = "";

// The text window (screen coordinates) and the cursor inside it (1-based,
// window-relative); the cursor always stays inside the window.
int win_left = 1, win_top = 1, win_right = SCREEN_COLUMNS, win_bottom = SCREEN_ROWS;
int cursor_x = 1, cursor_y = 1;
int text_attribute = 0x07;
int cursor_shape = CURSOR_NORMAL;

bool on_screen(int column, int row) {
  return column >= 1 && column <= SCREEN_COLUMNS && row >= 1 && row <= SCREEN_ROWS;
}

// Does no range check: the caller must pass an on-screen position. Column 80, row 25 gives 24 * 80
// + 79 = 1999, the last cell.
uint16_t &cell_at(int column, int row) { return video_buffer[(row - 1) * SCREEN_COLUMNS + (column - 1)]; }

// Both parts are cut to eight bits so that a negative or oversized character cannot spill into the
// attribute. 'A' with 0x1F gives 0x1F41.
uint16_t make_cell(int character, int attribute) {
  return static_cast<uint16_t>((character & 0xFF) | ((attribute & 0xFF) << 8));
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void reset_state() {
  for (uint16_t &c : video_buffer) c = BLANK;
  win_left = win_top = 1;
  win_right = SCREEN_COLUMNS;
  win_bottom = SCREEN_ROWS;
  cursor_x = cursor_y = 1;
  text_attribute = 0x07;
  cursor_shape = CURSOR_NORMAL;
  beeps = 0;
}

void close_at_exit() { console_close(); }

// One line down inside the window, scrolling it when the cursor is on its
// last line.
void line_feed() {
  // The cursor row is relative to the window, so it is compared with the window's height: rows
  // 5..10 allow 1..6.
  if (cursor_y < win_bottom - win_top + 1) {
    cursor_y++;
    return;
  }
  // The cursor stays on the last line, and the row that opens up takes the current attribute.
  con_scroll(win_left, win_top, win_right, win_bottom, 1, text_attribute);
}

}  // namespace

int console_open(ConsoleBackend which, bool mouse) {
  console_close();
  reset_state();
  error_text[0] = '\0';
  if (which == CONSOLE_MEMORY) {
    backend = CONSOLE_MEMORY;
    memory_mouse = mouse;
    mouse_set_present(mouse);
    return 0;
  }
  signals_install();
  if (terminal_open(mouse) != 0) {
    // strncpy adds no terminator when the message fills the space, so the last byte is set by
    // hand; longer messages are cut to 255 characters.
    strncpy(error_text, terminal_error(), sizeof error_text - 1);
    error_text[sizeof error_text - 1] = '\0';
    backend = CONSOLE_MEMORY;
    return -1;
  }
  backend = CONSOLE_TERMINAL;
  // Both callbacks are set only after terminal_open succeeds, so a failed open registers neither.
  signals_on_fatal(terminal_restore_from_signal);
  signals_on_suspend(terminal_release_from_signal);
  if (!exit_hook_registered) {
    exit_hook_registered = true;
    atexit(close_at_exit);
  }
  // Passes on what the terminal reports, which need not be what the caller asked for.
  mouse_set_present(terminal_mouse_on());
  return 0;
}

void console_close() {
  if (backend == CONSOLE_TERMINAL) terminal_close();
  signals_on_suspend(nullptr);
  // With the backend back to memory, a second call skips terminal_close. The cells, window and
  // cursor are left alone and can still be read.
  backend = CONSOLE_MEMORY;
}

const char *console_error() { return error_text; }
ConsoleBackend console_backend() { return backend; }

bool console_has_mouse() { return backend == CONSOLE_TERMINAL ? terminal_mouse_on() : memory_mouse; }

void console_present() {
  if (backend != CONSOLE_TERMINAL) return;
  // Turns the relative cursor into a screen position: window left 11 and cursor_x 3 give column
  // 13.
  terminal_present(video_buffer, win_left + cursor_x - 1, win_top + cursor_y - 1, cursor_shape);
}

void console_invalidate() {
  if (backend == CONSOLE_TERMINAL) terminal_invalidate();
}

void console_set_surround(int attribute) { terminal_set_surround(attribute); }

unsigned long long console_bytes_written() { return terminal_bytes_written(); }

void con_window(int left, int top, int right, int bottom) {
  left = clamp(left, 1, SCREEN_COLUMNS);
  right = clamp(right, 1, SCREEN_COLUMNS);
  top = clamp(top, 1, SCREEN_ROWS);
  bottom = clamp(bottom, 1, SCREEN_ROWS);
  if (left > right || top > bottom) return;  // an empty window is refused, as conio does
  win_left = left;
  win_top = top;
  win_right = right;
  win_bottom = bottom;
  // The old position could lie outside a smaller window, and con_putch writes at the cursor
  // without checking it.
  cursor_x = cursor_y = 1;
}

void con_get_window(int *left, int *top, int *right, int *bottom) {
  if (left) *left = win_left;
  if (top) *top = win_top;
  if (right) *right = win_right;
  if (bottom) *bottom = win_bottom;
}

// Positions outside the window are ignored, as conio does.
void con_gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > win_right - win_left + 1 || y > win_bottom - win_top + 1) return;
  cursor_x = x;
  cursor_y = y;
}

int con_wherex() { return cursor_x; }
int con_wherey() { return cursor_y; }
void con_textattr(int attribute) { text_attribute = attribute & 0xFF; }
int con_getattr() { return text_attribute; }

void con_putch(int c) {
  c &= 0xFF;
  switch (c) {
    case '\n':
      cursor_x = 1;
      line_feed();
      return;
    case '\r':
      cursor_x = 1;
      return;
    case '\a':
      con_beep();
      return;
    case '\b':
      // Only moves the cursor: the character stays, and column 1 does not step back to the line
      // above.
      if (cursor_x > 1) cursor_x--;
      return;
    default:
      break;
  }
  cell_at(win_left + cursor_x - 1, win_top + cursor_y - 1) = make_cell(c, text_attribute);
  // Wraps as soon as the last column is written, so a character in the window's bottom right cell
  // scrolls the window at once. con_put_cell fills that cell without scrolling.
  if (++cursor_x > win_right - win_left + 1) {
    cursor_x = 1;
    line_feed();
  }
}

void con_cputs(const char *text) {
  if (!text) return;
  for (const char *p = text; *p; p++) con_putch(static_cast<unsigned char>(*p));
}

void con_clrscr() {
  for (int row = win_top; row <= win_bottom; row++)
    for (int col = win_left; col <= win_right; col++) cell_at(col, row) = make_cell(' ', text_attribute);
  cursor_x = cursor_y = 1;
}

void con_clreol() {
  int row = win_top + cursor_y - 1;
  for (int col = win_left + cursor_x - 1; col <= win_right; col++) cell_at(col, row) = make_cell(' ', text_attribute);
}

void con_movetext(int left, int top, int right, int bottom, int dest_left, int dest_top) {
  int c0 = clamp(left, 1, SCREEN_COLUMNS), c1 = clamp(right, 1, SCREEN_COLUMNS);
  int r0 = clamp(top, 1, SCREEN_ROWS), r1 = clamp(bottom, 1, SCREEN_ROWS);
  if (left > right || top > bottom || c0 > c1 || r0 > r1) return;
  // Tests the unclamped edges, because clamping turns columns 90..95 into 80..80, which would copy
  // a column nobody asked for.
  if (right < 1 || left > SCREEN_COLUMNS || bottom < 1 || top > SCREEN_ROWS) return;
  // Through a copy of the screen, so overlapping rectangles move correctly.
  uint16_t copy[SCREEN_CELLS];
  memcpy(copy, video_buffer, sizeof copy);
  for (int row = r0; row <= r1; row++)
    for (int col = c0; col <= c1; col++) {
      // Measured from the unclamped left edge, so a cropped source keeps its alignment: with left
      // -1 and dest_left 10, column 1 lands on 12. The wide type keeps extreme coordinates from
      // overflowing.
      long long dc = static_cast<long long>(dest_left) + col - left;
      long long dr = static_cast<long long>(dest_top) + row - top;
      if (dc >= 1 && dc <= SCREEN_COLUMNS && dr >= 1 && dr <= SCREEN_ROWS)
        cell_at(static_cast<int>(dc), static_cast<int>(dr)) = copy[(row - 1) * SCREEN_COLUMNS + (col - 1)];
    }
}

// Cells of the rectangle that lie off the screen are left as they are in
// `cells` (gettext) or ignored (puttext). `cells` holds the whole
// rectangle, row by row.
namespace {
// The index passed to visit counts in the full rectangle, including its off-screen part. For
// columns 79..82 the width is 4, so the second row starts at index 4 and indexes 2 and 3 are
// skipped. The inner test rejects the edge cells that clamping yields for a rectangle wholly off
// the screen.
template <typename Visit>
void for_each_on_screen(int left, int top, int right, int bottom, Visit visit) {
  if (left > right || top > bottom) return;
  long long width = static_cast<long long>(right) - left + 1;
  for (int row = clamp(top, 1, SCREEN_ROWS); row <= clamp(bottom, 1, SCREEN_ROWS); row++)
    for (int col = clamp(left, 1, SCREEN_COLUMNS); col <= clamp(right, 1, SCREEN_COLUMNS); col++)
      if (on_screen(col, row) && col >= left && col <= right && row >= top && row <= bottom)
        visit(cell_at(col, row), (static_cast<long long>(row) - top) * width + (static_cast<long long>(col) - left));
}
}  // namespace

void con_gettext(int left, int top, int right, int bottom, uint16_t *cells) {
  if (!cells) return;
  for_each_on_screen(left, top, right, bottom, [&](uint16_t &cell, long long i) { cells[i] = cell; });
}

void con_puttext(int left, int top, int right, int bottom, const uint16_t *cells) {
  if (!cells) return;
  for_each_on_screen(left, top, right, bottom, [&](uint16_t &cell, long long i) { cell = cells[i]; });
}

void con_scroll(int left, int top, int right, int bottom, int lines, int attribute) {
  left = clamp(left, 1, SCREEN_COLUMNS);
  right = clamp(right, 1, SCREEN_COLUMNS);
  top = clamp(top, 1, SCREEN_ROWS);
  bottom = clamp(bottom, 1, SCREEN_ROWS);
  if (left > right || top > bottom || lines == 0) return;
  int height = bottom - top + 1;
  int n = lines > 0 ? lines : -lines;
  // At a full height or more, every source row falls outside, so the whole area is blanked.
  if (n > height) n = height;
  uint16_t blank = make_cell(' ', attribute);
  for (int k = 0; k < height; k++) {
    // Up: fill from the top; down: from the bottom, so no source is
    // overwritten before it is copied.
    int row = lines > 0 ? top + k : bottom - k;
    // Scrolling rows 5..10 up by 2 fills row 5 from row 7; rows 9 and 10 would need 11 and 12, so
    // they become blank.
    int from = lines > 0 ? row + n : row - n;
    bool inside = from >= top && from <= bottom;
    for (int col = left; col <= right; col++) cell_at(col, row) = inside ? cell_at(col, from) : blank;
  }
}

void con_set_cursor_shape(int shape) { cursor_shape = shape & 0xFFFF; }
int con_get_cursor_shape() { return cursor_shape; }

void con_put_cell(int column, int row, unsigned char character, unsigned char attribute) {
  if (on_screen(column, row)) cell_at(column, row) = make_cell(character, attribute);
}

// Off the screen this gives 0, which a real cell may also hold; console_cell_char and
// console_cell_attr return -1 there, which no cell can produce.
uint16_t con_get_cell(int column, int row) { return on_screen(column, row) ? cell_at(column, row) : 0; }

void con_beep() {
  // Counted with either backend, so a test can check for a bell that makes no sound.
  beeps++;
  if (backend == CONSOLE_TERMINAL) terminal_bell();
}

int console_beep_count() { return beeps; }

std::string console_row_text(int row) {
  if (row < 1 || row > SCREEN_ROWS) return std::string();
  std::string text(SCREEN_COLUMNS, ' ');
  // A zero cell becomes a zero byte inside the string, whose length stays 80, so use its size and
  // not a C string length.
  for (int col = 1; col <= SCREEN_COLUMNS; col++) text[col - 1] = static_cast<char>(cell_at(col, row) & 0xFF);
  return text;
}

int console_cell_attr(int column, int row) { return on_screen(column, row) ? cell_at(column, row) >> 8 : -1; }
int console_cell_char(int column, int row) { return on_screen(column, row) ? cell_at(column, row) & 0xFF : -1; }

void console_cursor(int *column, int *row, int *shape) {
  if (column) *column = win_left + cursor_x - 1;
  if (row) *row = win_top + cursor_y - 1;
  if (shape) *shape = cursor_shape;
}
