// Pop-up select menus: a small window of choices built from one string,
// " ~Mon ^SETUP_WEEKSTART| ~Tue ^SETUP_WEEKSTART": each item is its label
// ("~" before the hot letter), "^", its help identifier, and items are
// separated by "|". Select menus nest like windows, the newest on top.
#pragma once
#include <cstdint>
#include "ui/menu_label.h"

constexpr int SELECT_TEXT_MAX = 219;    // characters of the menu string kept
constexpr int SELECT_EXTRA_MAX = 29;    // characters of the extra keys kept
constexpr int SELECT_HELP_MAX = 39;     // characters of a help identifier

struct SelectMenu {
  char text[SELECT_TEXT_MAX + 1];
  int16_t current_item;  // 0-based
  int16_t item_count;    // items counted by their "^"
  int16_t item_width;    // longest label without "~"
  char extra_keys[SELECT_EXTRA_MAX + 1];
  SelectMenu *previous;
  unsigned char has_window;
  int16_t clicked;  // item index recorded by its mouse zone, -1 = none
};

// The open select menus, newest first (null when none is open).
extern SelectMenu *top_select_menu;
// Help identifier of the highlighted item; current_help_id points here
// while any select menu is open.
extern char select_help_id[SELECT_HELP_MAX + 1];

// Opens a select menu with its top-left corner at (left, top). The initial
// item is 1-based (0 = the first); extra_keys are keys that end the menu at
// once (may be empty or null).
void open_select_menu(const char *text, int left, int top, int initial_item, const char *extra_keys);
// The 1-based number of the chosen item, 0 for Esc, or the key itself (in
// upper case) when it is one of the extra keys.
int16_t run_select_menu();
// Closes the top select menu.
void close_select_menu();
// Opens a select menu with `title` in its border (none when null), runs it
// and closes it: the 1-based choice, or 0 for Esc.
int choose_from_menu(const char *text, int left, int top, int initial_item, const char *title);
