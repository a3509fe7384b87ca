// The 80x25 screen: colour schemes, start-up and shut-down, and whole-screen
// drawing straight into the video buffer (cells, texts, desktop, the prompt
// line, cursor shape).
#pragma once
#include "platform/console.h"

extern const unsigned char color_schemes[10][8];
extern int color_mode;  // 0 monochrome, non-zero colour (2)
extern int current_scheme;
extern int base_scheme;
extern int prompt_row;
extern int screen_drawing;  // whole-screen drawing active

void init_screen(int mode, int scheme, int fill_character, int mouse_enabled);
void shutdown_screen();
void set_color_scheme(int index);
int scheme_attr(int column);
void begin_screen_draw();
void end_screen_draw();
void put_cell(int character, int row, int column);
// Text at a column and row of the top window's text area (of the screen
// when none is open), in the current attribute, cut at the screen edge.
void put_text(int column, int row, const char *text);
// Text at a screen column and row, whatever window is on top, in the
// current attribute, cut at the screen edge.
void put_screen_text(int column, int row, const char *text);
void fill_desktop(int scheme, int fill_character);
void set_prompt_row(int row);
void show_prompt_line(const char *text);
// The prompt line on a given row (show_prompt_line uses prompt_row).
void show_prompt_line_at(int row, const char *text);
void set_cursor_shape(int shape);
// The last shape given to set_cursor_shape.
int get_cursor_shape();
void double_beep();
