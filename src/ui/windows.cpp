// The window stack: opening (with frame, shadow and the growing animation),
// closing with exact restore, titles, footers, insets and scrolling, and the
// frame drawing shared with the rest of the program.
#include "ui/windows.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"

Window *top_window = nullptr;
int frame_style = 1;
int explode = 0;

void set_frame_style(int style) { frame_style = style; }
void set_explode(int on) { explode = on ? 1 : 0; }

// Frame characters by part: top-left, horizontal, top-right, vertical,
// bottom-left, bottom-right.
static const unsigned char SINGLE_FRAME[6] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
static const unsigned char DOUBLE_FRAME[6] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

// A rectangle that lies on the screen can be saved and restored; any other
// is left alone (a too-wide window stays on the screen when it closes).
static int rectangle_on_screen(int left, int top, int right, int bottom) {
  return left >= 1 && left <= SCREEN_COLUMNS && right >= 1 && right <= SCREEN_COLUMNS &&
         top >= 1 && top <= SCREEN_ROWS && bottom >= 1 && bottom <= SCREEN_ROWS &&
         right >= left && bottom >= top;
}

static int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

static void set_console_window(int left, int top, int right, int bottom) {
  left = clamp(left, 1, SCREEN_COLUMNS);
  right = clamp(right, left, SCREEN_COLUMNS);
  top = clamp(top, 1, SCREEN_ROWS);
  bottom = clamp(bottom, top, SCREEN_ROWS);
  con_window(left, top, right, bottom);
}

void set_text_area() {
  Window *w = top_window;
  if (!w)
    set_console_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  else if (w->has_shadow)
    set_console_window(w->left + 1, w->top + 1, w->right - 2, w->bottom - 2);
  else if (w->inset_y != 0)
    set_console_window(w->left + w->inset_x, w->top + w->inset_y, w->right - w->inset_x,
                       w->bottom - 1);
  else
    set_console_window(w->left, w->top, w->right, w->bottom);
}

void draw_frame(int left, int top, int right, int bottom) {
  con_textattr(scheme_attr(1));
  unsigned char part[6];
  if (frame_style == 1)
    memcpy(part, SINGLE_FRAME, 6);
  else if (frame_style == 2)
    memcpy(part, DOUBLE_FRAME, 6);
  else
    memset(part, (unsigned char)frame_style, 6);
  put_cell(part[0], top, left);
  for (int c = left + 1; c <= right - 1; c++) {
    put_cell(part[1], top, c);
    put_cell(part[1], bottom, c);
  }
  put_cell(part[2], top, right);
  for (int r = top + 1; r <= bottom - 1; r++) {
    put_cell(part[3], r, left);
    put_cell(part[3], r, right);
  }
  put_cell(part[4], bottom, left);
  put_cell(part[5], bottom, right);
}

// The frame grows ring by ring from the centre; each blank ring erases the
// previous one, so the inside ends up cleared. The starting box is kept
// inside the target, so very small windows do not grow past it forever; a
// rectangle with its sides crossed has no inside to grow into and gets its
// frame at once.
static void explode_frame(int left, int top, int right, int bottom) {
  if (right < left || bottom < top) {
    draw_frame(left, top, right, bottom);
    return;
  }
  int middle_row = (top + bottom) / 2;
  int middle_column = (left + right) / 2;
  put_cell(' ', middle_row, middle_column);
  if (middle_column + 1 <= right) put_cell(' ', middle_row, middle_column + 1);
  int box_left = clamp(middle_column - 1, left, right);
  int box_right = clamp(middle_column + 2, left, right);
  int box_top = clamp(middle_row - 1, top, bottom);
  int box_bottom = clamp(middle_row + 1, top, bottom);
  int style = frame_style;
  while (box_left != left || box_top != top || box_right != right || box_bottom != bottom) {
    frame_style = ' ';
    draw_frame(box_left, box_top, box_right, box_bottom);
    if (box_left != left) box_left--;
    if (box_top != top) box_top--;
    if (box_right != right) box_right++;
    if (box_bottom != bottom) box_bottom++;
    frame_style = style;
    draw_frame(box_left, box_top, box_right, box_bottom);
    console_present();
    clock_delay_ms(5);
  }
  frame_style = style;
  draw_frame(left, top, right, bottom);
}

static void paint_shadow(const Window *w) {
  for (int c = w->left + 1; c <= w->right; c++)
    if (c >= 1 && c <= SCREEN_COLUMNS && w->bottom >= 1 && w->bottom <= SCREEN_ROWS)
      con_put_cell(c, w->bottom, (unsigned char)(con_get_cell(c, w->bottom) & 0xFF), 0x07);
  for (int r = w->top + 1; r <= w->bottom - 1; r++)
    if (r >= 1 && r <= SCREEN_ROWS && w->right >= 1 && w->right <= SCREEN_COLUMNS)
      con_put_cell(w->right, r, (unsigned char)(con_get_cell(w->right, r) & 0xFF), 0x07);
}

// Openings left before the one that fails (window_fail_nth_open), 0 = none.
static int openings_before_fault = 0;

void window_fail_nth_open(int n) { openings_before_fault = n; }

static int push_window(int left, int top, int right, int bottom, int scheme, int save,
                       int shadow) {
  if (openings_before_fault > 0 && --openings_before_fault == 0) return 1;
  Window *w = new (std::nothrow) Window();
  if (!w) return 1;
  w->saved_cursor_x = (int16_t)con_wherex();
  w->saved_cursor_y = (int16_t)con_wherey();
  w->previous = top_window;
  w->left = (int16_t)left;
  w->top = (int16_t)top;
  w->right = (int16_t)(right + shadow);
  w->bottom = (int16_t)(bottom + shadow);
  w->inner_height = (int16_t)(bottom - top - 1);
  w->width = (int16_t)(right - left + 1);
  w->has_shadow = (unsigned char)shadow;
  w->half_width = (unsigned char)((right - left) / 2);
  w->saved_attribute = (int16_t)con_getattr();
  w->saved_cursor_shape = (int16_t)get_cursor_shape();
  w->saved_scheme = (int16_t)current_scheme;
  w->inset_x = w->inset_y = 0;
  w->save_buffer = nullptr;
  w->zones = nullptr;

  // Windows are never cut: a request past the right or bottom edge moves.
  while (w->right > SCREEN_COLUMNS) {
    w->left--;
    w->right--;
  }
  while (w->bottom > SCREEN_ROWS) {
    w->top--;
    w->bottom--;
  }
  int valid = rectangle_on_screen(w->left, w->top, w->right, w->bottom);
  if (save) {
    int cells = valid ? (w->right - w->left + 1) * (w->bottom - w->top + 1) : 1;
    w->save_buffer = new (std::nothrow) uint16_t[cells];
    if (!w->save_buffer) {
      delete w;
      return 2;
    }
  }

  set_color_scheme(scheme);
  con_textattr(scheme_attr(4));
  int mouse_was_visible = mouse_visible();
  if (mouse_was_visible) mouse_hide();
  if (w->save_buffer && valid) con_gettext(w->left, w->top, w->right, w->bottom, w->save_buffer);
  top_window = w;
  set_text_area();
  int frame_right = w->right - shadow, frame_bottom = w->bottom - shadow;
  if (explode) {
    explode_frame(w->left, w->top, frame_right, frame_bottom);
  } else {
    con_clrscr();
    draw_frame(w->left, w->top, frame_right, frame_bottom);
  }
  if (shadow) paint_shadow(w);
  if (mouse_was_visible) mouse_show();
  return 0;
}

void drop_window_stack() {
  while (top_window) {
    Window *window = top_window;
    top_window = window->previous;
    free_zone_list(&window->zones);
    delete[] window->save_buffer;
    delete window;
  }
}

int open_window(int left, int top, int right, int bottom, int scheme, int save) {
  return push_window(left, top, right, bottom, scheme, save, 0);
}

int open_popup(int left, int top, int right, int bottom, int scheme, int save) {
  return push_window(left, top, right, bottom, scheme, save, 1);
}

int close_window() {
  Window *w = top_window;
  if (!w) return 0;
  free_zone_list(&w->zones);
  if (w->save_buffer) {
    int mouse_was_visible = mouse_visible();
    if (mouse_was_visible) mouse_hide();
    if (rectangle_on_screen(w->left, w->top, w->right, w->bottom))
      con_puttext(w->left, w->top, w->right, w->bottom, w->save_buffer);
    if (mouse_was_visible) mouse_show();
    delete[] w->save_buffer;
  }
  con_textattr(w->saved_attribute);
  current_scheme = w->saved_scheme;
  set_cursor_shape(w->saved_cursor_shape);
  top_window = w->previous;
  int x = w->saved_cursor_x, y = w->saved_cursor_y;
  delete w;
  set_text_area();
  con_gotoxy(x, y);
  return top_window != nullptr;
}

// Writes a text across a border row of the top window, only between its
// corners: a title or footer longer than the window would otherwise be left
// on the screen when the window closes.
static void put_border_text(const Window *w, int column, int row, const char *text) {
  int first = w->left + 1, last = w->left + w->width - 2;
  for (; *text; text++, column++)
    if (column >= first && column <= last) put_cell((unsigned char)*text, row, column);
}

void set_window_title(const char *text) {
  Window *w = top_window;
  if (!w || !text) return;
  int length = (int)strlen(text);
  con_textattr(scheme_attr(2));
  put_border_text(w, w->left + (w->width - length + 2) / 2 - 1, w->top, text);
}

void set_window_footer(const char *text, int blink) {
  Window *w = top_window;
  if (!w || !text) return;
  int length = (int)strlen(text);
  con_textattr(scheme_attr(1) | (blink ? 0x80 : 0));
  int frame_right = w->left + w->width - 1;
  put_border_text(w, frame_right - 1 - length, w->top + w->inner_height + 1, text);
}

void inset_window(int dx, int dy) {
  Window *w = top_window;
  if (!w) return;
  w->inset_x = (int16_t)(w->inset_x + dx);
  w->inset_y = (int16_t)(w->inset_y + dy);
  set_console_window(w->left + w->inset_x, w->top + w->inset_y, w->right - w->inset_x,
                     w->bottom - 1);
}

void scroll_window(int direction) {
  Window *w = top_window;
  if (!w) return;
  int right = w->right - 1 - w->has_shadow;
  int bottom = w->bottom - 1 - w->has_shadow;
  if (right < w->left + 1 || bottom < w->top + 1) return;
  con_scroll(w->left + 1, w->top + 1, right, bottom, direction ? 1 : -1, con_getattr());
}

void draw_titled_box(int left, int top, int right, int bottom, const char *title, int clear) {
  draw_frame(left, top, right, bottom);
  begin_screen_draw();
  if (title)
    for (int c = (left + right) / 2 - (int)strlen(title) / 2; *title; title++, c++)
      put_cell((unsigned char)*title, top, c);
  if (clear) {
    set_console_window(left + 1, top + 1, right - 1, bottom - 1);
    con_clrscr();
  }
  end_screen_draw();
}
