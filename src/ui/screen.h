// The 80x25 screen: colour schemes, the window stack, frames, whole-screen
// drawing, the prompt line and the key-help line.
#pragma once
#include <cstdint>
#include "platform/console.h"

struct MouseZone;

struct Window {
  int16_t left, top, right, bottom;
  int16_t inner_height;
  int16_t width;
  int16_t saved_cursor_x, saved_cursor_y;
  unsigned char has_shadow;
  unsigned char half_width;
  int16_t saved_scheme;
  int16_t saved_attribute;
  int16_t saved_cursor_shape;
  int16_t inset_x, inset_y;
  uint16_t *save_buffer;
  Window *previous;
  MouseZone *zones;
};

// Key-help line modes.
enum KeyHelpMode {
  KEY_HELP_NONE = -1,
  KEY_HELP_BROWSER = 0,
  KEY_HELP_FORM = 1,
  KEY_HELP_MENU = 2,
  KEY_HELP_AUX = 3,
  KEY_HELP_MEMO = 5,
  KEY_HELP_SIMPLE_FORM = 6,
  KEY_HELP_CALENDAR = 7,
  KEY_HELP_RESOURCES = 8,
  KEY_HELP_RESOURCE_FORM = 9,
};

extern const unsigned char color_schemes[10][8];
extern int color_mode;  // 0 monochrome, non-zero colour (2)
extern int current_scheme;
extern int base_scheme;
extern int frame_style;
extern int explode;
extern int prompt_row;
extern int key_help_mode;
extern Window *top_window;
extern int screen_drawing;  // whole-screen drawing active

void init_screen(int mode, int scheme, int fill_character, int mouse_enabled);
void shutdown_screen();
int open_window(int left, int top, int right, int bottom, int scheme, int save);
int open_popup(int left, int top, int right, int bottom, int scheme, int save);
int close_window();
void set_window_title(const char *text);
void set_window_footer(const char *text, int blink);
void inset_window(int dx, int dy);
void scroll_window(int direction);
void draw_frame(int left, int top, int right, int bottom);
void draw_titled_box(int left, int top, int right, int bottom, const char *title, int clear);
void set_frame_style(int style);
void set_explode(int on);
void set_color_scheme(int index);
int scheme_attr(int column);
void begin_screen_draw();
void end_screen_draw();
void put_cell(int character, int row, int column);
void put_text(int column, int row, const char *text);
void fill_desktop(int scheme, int fill_character);
void set_prompt_row(int row);
void show_prompt_line(const char *text);
void set_key_help(int mode);
void set_cursor_shape(int shape);
void double_beep();
// Makes the top window's text area current (the whole screen when none).
void set_text_area();
// The last shape given to set_cursor_shape.
int get_cursor_shape();
// The prompt line on a given row (show_prompt_line uses prompt_row).
void show_prompt_line_at(int row, const char *text);
// 1 (at load): F6 accepts a form and Enter moves to the next field; 0: Enter
// accepts. The form engine's set_enter_mode sets it; the key-help lines of
// the forms choose their text by it.
extern int f6_accepts;
