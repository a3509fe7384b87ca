#include "app/title_screen.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

const char PROGRAM_TITLE[] = "WORKLARK  Task Tracking";

void (*title_screen_hook)() = show_title_screen;

namespace {

struct TitleLine {
  int row;
  int scheme_column;  // colour column of the current scheme
  const char *text;
};

const TitleLine TITLE_PAGE[] = {
    {5, 4, "W  O  R  K  L  A  R  K"},
    {7, 2, "Task Tracking for the Whole Department"},
    {10, 3, "Record work requests in task folders and assign them to people."},
    {11, 3, "Follow priorities, deadlines and the hours budgeted and worked."},
    {12, 3, "Print task reports, work orders, timesheets and allocations."},
    {15, 5, "Alt and a menu letter opens a menu; arrows move, Enter chooses."},
    {16, 5, "F1 explains whatever is on the screen; Esc goes back."},
    {20, 2, "Press any key to begin"},
};

const char LAST_LINE[] = " Loading... ";
constexpr int LAST_LINE_COLUMN = 68;

int title_attribute() { return color_mode ? 0x1B : 0x70; }
int label_attribute() { return color_mode ? 0x1E : 0x70; }

// A text in screen coordinates in `attribute`, cut at the right edge; the
// current attribute is left as it was.
void put_title_text(int column, int row, const char *text, int attribute) {
  int saved = con_getattr();
  con_textattr(attribute);
  put_screen_text(column, row, text);
  con_textattr(saved);
}

// Waits up to `ms` for a key (used up) or a click; a stop signal ends it too.
void wait_for_key_or_time(long ms) {
  if (mouse_present) mouse_released();  // releases from before do not count
  long long deadline = clock_monotonic_ms() + ms;
  for (;;) {
    if (stop_signal_received()) return;
    if (keyboard_key_waiting()) {
      keyboard_read();
      return;
    }
    if (mouse_present && mouse_released()) return;
    long long left = deadline - clock_monotonic_ms();
    if (left <= 0) return;
    keyboard_wait((long)left);
  }
}

}  // namespace

void show_title_screen() {
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  set_color_scheme(1);
  con_clrscr();
  int style = frame_style;
  set_frame_style(2);
  draw_frame(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  set_frame_style(style);
  for (const TitleLine &line : TITLE_PAGE) {
    int length = (int)strlen(line.text);
    put_title_text((SCREEN_COLUMNS - length) / 2 + 1, line.row, line.text, scheme_attr(line.scheme_column));
  }
  set_cursor_shape(CURSOR_HIDDEN);
  wait_for_key_or_time(TITLE_SCREEN_WAIT_MS);
  put_title_text(LAST_LINE_COLUMN, SCREEN_ROWS, LAST_LINE, scheme_attr(2));
  fill_desktop(1, 0xB0);
}

void draw_title_line() {
  int attribute = title_attribute();
  int saved = con_getattr();
  con_textattr(attribute);
  for (int column = 1; column <= SCREEN_COLUMNS; ++column) put_cell(' ', 1, column);
  con_textattr(saved);
  put_title_text(TITLE_TEXT_COLUMN, 1, PROGRAM_TITLE, attribute);
}

void show_time_label() { put_title_text(TIME_LABEL_COLUMN, 1, "Time:", label_attribute()); }

// Drawn as whole-screen drawing: a command may have windows open when it
// changes the folder.
void show_folder_title(const char *name) {
  char text[SCREEN_COLUMNS + 1];
  snprintf(text, sizeof text, "Folder: %-*.*s", FOLDER_TITLE_NAME_WIDTH, FOLDER_TITLE_NAME_WIDTH, name ? name : "");
  begin_screen_draw();
  put_title_text(FOLDER_TITLE_COLUMN, 1, text, label_attribute());
  end_screen_draw();
}
