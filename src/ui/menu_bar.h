// The menu bar: a row of menu titles, each opening a pull-down window of
// commands. The driver runs for the whole life of the program.
#pragma once
#include <cstdint>
#include "ui/menu_label.h"

// A menu command. It gets the context the program handed to run_menu_bar
// (the bar never looks into it) and the column and row where a pop-up window
// of its own may go: the menu's column + 2 and the item index + 3.
typedef void (*MenuCommand)(void *context, int column, int row);

// Item labels whose first character is this (a line character) are
// separators: never highlighted, skipped by the cursor keys, not choosable.
constexpr unsigned char MENU_SEPARATOR = 0xC4;

// One item of a pull-down: what it shows, its help and what it runs.
struct MenuItem {
  const char *label;    // "~" before the hot letter; null ends a menu's items
  const char *help_id;  // help identifier for F1, or null
  MenuCommand command;  // null: choosing the item runs nothing
};

// One menu of the bar. A menu bar is a static array of these, ended by an
// entry whose column is 0.
struct MenuEntry {
  int8_t column;             // screen column of the title; 0 ends the table
  const char *title;         // "~" before the hot letter, e.g. "~Tasks"
  const char *window_title;  // top border of the pull-down ("" for none)
  const char *description;   // shown on row 4 while the menu is highlighted
  const MenuItem *items;     // the pull-down's items, ended by a null label
  unsigned char hot_key;     // Alt-letter code that selects the menu
  int16_t current_item;      // highlighted item; kept between openings
};

// Set by a command (Quit) to end run_menu_bar; cleared when it starts.
extern int menu_quit;
// A key for the bar to act on next, 0 = none. Commands with their own key
// loops store a menu's Alt-key here to leave straight into that menu.
extern unsigned char pending_menu_key;
// Called after every command the bar runs, when set, with run_menu_bar's
// context: the program writes back its open files there, so that nothing a
// command changed waits in a cache while the menu waits for keys.
extern void (*after_menu_command)(void *context);
// Row of the menu bar (3 in the program); 25 is drawn as a full-width bar.
extern int menu_bar_row;

void set_menu_bar_row(int row);
// Draws the bar and runs it until menu_quit is set (or a stop signal asks
// the program to end). Every command gets `context`.
void run_menu_bar(MenuEntry *menu, void *context);
// The help identifier of the highlighted item of the highlighted menu, or
// null: the help-identifier provider the bar installs for F1.
const char *menu_bar_help_id();
