// The text screen: 2000 16-bit cells exactly like PC video memory (low byte
// the CP437 character, high byte the attribute), a conio-style text-window
// layer over it, and a backend that shows the cells: the terminal writer on
// /dev/tty, or the memory backend for tests.
#pragma once
#include <cstdint>
#include <string>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;

// Cursor shapes as PC scan-line pairs (start << 8 | end); 0 hides the cursor.
constexpr int CURSOR_HIDDEN = 0;
constexpr int CURSOR_NORMAL = 0x0607;  // underline
constexpr int CURSOR_INSERT = 0x0106;  // tall block: insert mode

// The video buffer. Writers change it; console_present() shows the changes.
extern uint16_t video_buffer[SCREEN_CELLS];

enum ConsoleBackend { CONSOLE_MEMORY = 0, CONSOLE_TERMINAL = 1 };

// Starts the backend. For the terminal: opens /dev/tty, raw mode, alternate
// screen, mouse reporting when `mouse` is set. 0, or -1 (message in
// console_error()).
int console_open(ConsoleBackend backend, bool mouse);
// Puts the terminal back exactly as it was (safe to call twice, and from
// the exit paths).
void console_close();
const char *console_error();
ConsoleBackend console_backend();
// Colour mode: 8-colour terminals render bright foregrounds as bold.
bool console_has_mouse();

// Sends the changed cells to the terminal in one write (no-op in memory).
void console_present();
// Forgets what the terminal shows, so the next present repaints everything.
void console_invalidate();
// The desktop colour: a terminal larger than 80x25 shows the screen centred
// with the area around it cleared in this attribute.
void console_set_surround(int attribute);
// Bytes written to the terminal so far (benchmarks).
unsigned long long console_bytes_written();

// conio-style text-window layer. Coordinates are 1-based; the window is in
// screen coordinates, gotoxy/wherex/wherey relative to it.
void con_window(int left, int top, int right, int bottom);
void con_get_window(int *left, int *top, int *right, int *bottom);
void con_gotoxy(int x, int y);
int con_wherex();
int con_wherey();
void con_textattr(int attribute);
int con_getattr();
// Writes at the cursor in the current attribute, advancing it; wraps at the
// window's right edge and scrolls at its bottom. '\n' ends a line, '\r'
// returns to column 1, '\a' rings the bell.
void con_putch(int c);
void con_cputs(const char *text);
void con_clrscr();
void con_clreol();
// Copies a screen rectangle to another place (overlap allowed).
void con_movetext(int left, int top, int right, int bottom, int dest_left, int dest_top);
// Reads/writes a screen rectangle of cells (row by row) in screen coordinates.
void con_gettext(int left, int top, int right, int bottom, uint16_t *cells);
void con_puttext(int left, int top, int right, int bottom, const uint16_t *cells);
// Scrolls lines top..bottom of columns left..right up (lines > 0) or down.
void con_scroll(int left, int top, int right, int bottom, int lines, int attribute);
void con_set_cursor_shape(int shape);
int con_get_cursor_shape();
// One cell in screen coordinates (no cursor movement).
void con_put_cell(int column, int row, unsigned char character, unsigned char attribute);
uint16_t con_get_cell(int column, int row);
// Rings the bell.
void con_beep();
// Bells rung since console_open (tests).
int console_beep_count();

// Memory-backend helpers for tests.
std::string console_row_text(int row);  // the 80 characters of a row (CP437)
int console_cell_attr(int column, int row);
int console_cell_char(int column, int row);
// Cursor position on the screen and whether it is visible.
void console_cursor(int *column, int *row, int *shape);
