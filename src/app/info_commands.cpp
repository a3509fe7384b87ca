/*
 * Runs the Info menu's commands: the help topic about the program and the "Other" window.
 * open_other_info keeps a copy of the whole screen before it draws, and close_other_info puts that
 * copy back. The open flag ties the two together, so a repeated open or a close without an open
 * changes nothing.
 */
#include "app/info_commands.h"

#include "platform/console.h"
#include "platform/version.h"
#include "ui/help_viewer.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

const char OTHER_INFO_TITLE[] = " About WORKLARK " WORKLARK_VERSION " ";

// Nine lines, at most 60 characters: the inside is 62 columns wide.
const char *const OTHER_INFO_LINES[] = {
    "WORKLARK keeps a department's work requests in task folders:",
    "who asked, who does it, by when, and the hours it took.",
    "Personnel, their calendars and the company calendar show",
    "how much time each person has for the open tasks.",
    "Alt and a highlighted letter opens a menu; the arrows move,",
    "Enter chooses and Esc goes back. F1 explains where you are.",
    "With a mouse, click a menu title or an item to choose it.",
    "Every file lives in the data directory given with -D.",
    "Press any key or click to return to the menu.",
};
constexpr int OTHER_INFO_LINE_COUNT = sizeof OTHER_INFO_LINES / sizeof OTHER_INFO_LINES[0];
static_assert(OTHER_INFO_LINE_COUNT == 9);
constexpr int OTHER_INFO_WIDEST = 60;  // the lines stand as one block, centred by the widest

uint16_t saved_screen[SCREEN_CELLS];
bool other_info_open = false;

}  // namespace

void show_product_info(int, int) {
  // The earlier value is put back rather than 0, so a caller that was already in help stays so.
  int saved_in_help = in_help;
  in_help = 1;
  show_help(" WORKLARK Information ", "WORKLARK");
  in_help = saved_in_help;
}

void open_other_info() {
  // A second open would save the window itself over the picture of the screen beneath it.
  if (other_info_open) return;
  mouse_hide_keep();
  con_gettext(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, saved_screen);
  mouse_unhide();
  fill_desktop(OTHER_INFO_DESKTOP_SCHEME, 0xB0);
  // The desktop is already painted over if the popup fails, so the screen is put back here; the
  // flag stays false, and show_other_info then does not wait.
  if (open_popup(OTHER_INFO_LEFT, OTHER_INFO_TOP, OTHER_INFO_RIGHT, OTHER_INFO_BOTTOM, OTHER_INFO_SCHEME, 1) != 0) {
    con_puttext(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, saved_screen);
    return;
  }
  other_info_open = true;
  set_window_title(OTHER_INFO_TITLE);
  set_cursor_shape(CURSOR_HIDDEN);
  // Lines 2 to 10 of the eleven inside the frame.
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  int width = right - left + 1;
  con_textattr(scheme_attr(1));
  for (int i = 0; i < OTHER_INFO_LINE_COUNT; ++i) {
    const char *line = OTHER_INFO_LINES[i];
    // With 62 columns inside, (62 - 60) / 2 indents each line by 1, so shorter lines still align
    // at the left.
    int column = left + (width - OTHER_INFO_WIDEST) / 2;
    for (int k = 0; line[k]; ++k) put_cell((unsigned char)line[k], top + 1 + i, column + k);
  }
}

void close_other_info() {
  if (!other_info_open) return;
  other_info_open = false;
  close_window();
  mouse_hide_keep();
  con_puttext(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, saved_screen);
  mouse_unhide();
}

void show_other_info(int, int) {
  open_other_info();
  if (!other_info_open) return;
  wait_key_or_click();
  close_other_info();
}
