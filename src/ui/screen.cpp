// Screen state, colour schemes, start-up and shut-down, and the helpers that
// draw straight into the video buffer (cells, texts, desktop, prompt line,
// whole-screen drawing, cursor shape, beep).
#include "ui/screen.h"

#include <cstring>

#include "platform/clock.h"
#include "store/text_helpers.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/windows.h"

// Columns 0-5 colour numbers, 6 and 7 whole attribute bytes.
const unsigned char color_schemes[10][8] = {
    {0, 7, 7, 7, 15, 7, 0x70, 0x8F},   {1, 15, 15, 11, 14, 11, 0x5E, 0x9E},
    {5, 14, 14, 14, 14, 11, 0x70, 0xDE}, {7, 1, 15, 1, 1, 0, 0x5E, 0xF1},
    {4, 14, 14, 15, 14, 7, 0x04, 0xCE},  {7, 0, 5, 0, 4, 1, 0x5E, 0xCE},
    {6, 15, 11, 0, 14, 0, 0x5E, 0xCE},   {2, 14, 14, 10, 14, 10, 0x6E, 0xAE},
    {0, 2, 14, 10, 14, 10, 0x6E, 0xAE},  {1, 15, 15, 15, 11, 15, 0x51, 0x9E},
};

int color_mode = 2;
int current_scheme = 1;
int base_scheme = 1;
int prompt_row = 25;
int screen_drawing = 0;

// Last shape given to set_cursor_shape.
static int cursor_shape = CURSOR_NORMAL;

// What begin_screen_draw saved for end_screen_draw.
static int drawing_scheme, drawing_attribute, drawing_cursor_shape;
static int drawing_cursor_x, drawing_cursor_y;

static int valid_scheme(int index) {
  if (color_mode == 0 || index < 0 || index > 9) return 0;
  return index;
}

void set_color_scheme(int index) {
  current_scheme = valid_scheme(index);
  const unsigned char *row = color_schemes[current_scheme];
  con_textattr(row[1] + 16 * row[0]);
}

// Columns 1-5 become an attribute on the scheme's background; columns 6 and
// 7 are whole attribute bytes already.
int scheme_attr(int column) {
  const unsigned char *row = color_schemes[current_scheme];
  if (column >= 6 && column <= 7) return row[column];
  if (column < 0 || column > 7) column = 1;
  return row[column] + 16 * row[0];
}

void set_prompt_row(int row) { prompt_row = row; }

// Attribute column 3 on column 0 of a scheme: the desktop's fill colour.
static int desktop_attribute(int scheme) {
  const unsigned char *row = color_schemes[valid_scheme(scheme)];
  return row[3] + 16 * row[0];
}


void init_screen(int mode, int scheme, int fill_character, int mouse_enabled) {
  timer_hook();
  color_mode = mode;
  drop_window_stack();
  screen_drawing = 0;
  set_frame_style(1);
  prompt_row = 25;
  key_help_mode = KEY_HELP_NONE;
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  set_color_scheme(scheme);
  base_scheme = current_scheme;
  set_explode(0);
  set_cursor_shape(CURSOR_NORMAL);
  fill_desktop(current_scheme, fill_character);
  console_set_surround(desktop_attribute(current_scheme));
  if (mouse_enabled)
    mouse_init();
  else
    mouse_present = 0;
}

void shutdown_screen() {
  clear_bar_zones();
  clear_key_help_zones();
  mouse_hide();
  timer_unhook();
}

static int on_screen(int column, int row) {
  return column >= 1 && column <= SCREEN_COLUMNS && row >= 1 && row <= SCREEN_ROWS;
}

void put_cell(int character, int row, int column) {
  if (!on_screen(column, row)) return;
  con_put_cell(column, row, (unsigned char)character, (unsigned char)con_getattr());
}

void put_screen_text(int column, int row, const char *text) {
  for (; *text; text++, column++) put_cell((unsigned char)*text, row, column);
}

void put_text(int column, int row, const char *text) {
  if (!text) return;
  if (top_window) {
    column += top_window->left - 1;
    row += top_window->top - 1;
  }
  put_screen_text(column, row, text);
}

void fill_desktop(int scheme, int fill_character) {
  if (fill_character == 0) return;
  unsigned char attribute = (unsigned char)desktop_attribute(scheme);
  for (int r = 1; r <= SCREEN_ROWS; r++)
    for (int c = 1; c <= SCREEN_COLUMNS; c++)
      con_put_cell(c, r, (unsigned char)fill_character, attribute);
}

// The base scheme becomes current (the attribute is left as it is: callers
// set the colour they draw in). A nested call (a message window closing
// during whole-screen drawing) only re-establishes the whole-screen area and
// base scheme: overwriting the saved state would lose what the outer caller
// had before it began.
void begin_screen_draw() {
  if (!screen_drawing) {
    drawing_scheme = current_scheme;
    drawing_attribute = con_getattr();
    drawing_cursor_shape = cursor_shape;
    drawing_cursor_x = con_wherex();
    drawing_cursor_y = con_wherey();
    screen_drawing = 1;
  }
  current_scheme = base_scheme;
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
}

void end_screen_draw() {
  if (!screen_drawing) return;
  screen_drawing = 0;
  set_text_area();
  con_gotoxy(drawing_cursor_x, drawing_cursor_y);
  set_cursor_shape(drawing_cursor_shape);
  current_scheme = drawing_scheme;
  con_textattr(drawing_attribute);
}

// The prompt line on `row`: centred on row 25, indented elsewhere. Every cell
// goes straight into the video buffer, so the last cell never scrolls.
void show_prompt_line_at(int row, const char *text) {
  if (!text) text = "";
  begin_screen_draw();
  int attribute;
  if (row == SCREEN_ROWS || color_mode == 0)
    attribute = color_mode ? 0x5E : 0x0F;
  else
    attribute = 0x1B;
  con_textattr(attribute);
  int length = (int)strlen(text);
  if (row == SCREEN_ROWS) {
    for (int c = 1; c <= SCREEN_COLUMNS; c++) put_cell(' ', row, c);
    put_screen_text(40 - length / 2, row, text);
  } else {
    for (int c = 2; c <= SCREEN_COLUMNS - 1; c++) put_cell(' ', row, c);
    put_screen_text(3, row, text);
  }
  end_screen_draw();
}

void show_prompt_line(const char *text) { show_prompt_line_at(prompt_row, text); }

void set_cursor_shape(int shape) {
  cursor_shape = shape;
  con_set_cursor_shape(shape);
}

int get_cursor_shape() { return cursor_shape; }

void double_beep() {
  con_beep();
  clock_delay_ms(33);
  con_beep();
}
