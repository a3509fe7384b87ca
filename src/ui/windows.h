// The window stack: opening (with frame, shadow and the growing animation),
// closing with exact restore, titles, footers, insets, scrolling, and the
// frame drawing shared with the rest of the program.
#pragma once
#include <cstdint>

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

extern Window *top_window;
extern int frame_style;
extern int explode;

int open_window(int left, int top, int right, int bottom, int scheme, int save);
int open_popup(int left, int top, int right, int bottom, int scheme, int save);
int close_window();
// Tests: the n-th window opened from now on (1 = the next) fails as when no
// memory is left for it; 0 ends the fault.
void window_fail_nth_open(int n);
// Releases every window record without restoring the screen (start-up).
void drop_window_stack();
void set_window_title(const char *text);
void set_window_footer(const char *text, int blink);
void inset_window(int dx, int dy);
void scroll_window(int direction);
void draw_frame(int left, int top, int right, int bottom);
void draw_titled_box(int left, int top, int right, int bottom, const char *title, int clear);
void set_frame_style(int style);
void set_explode(int on);
// Makes the top window's text area current (the whole screen when none).
void set_text_area();
