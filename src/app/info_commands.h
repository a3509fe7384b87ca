// The Info menu's commands.
#pragma once

// The "Other" window's rectangle (the shadow adds a column and a row).
constexpr int OTHER_INFO_LEFT = 9;
constexpr int OTHER_INFO_TOP = 6;
constexpr int OTHER_INFO_RIGHT = 72;
constexpr int OTHER_INFO_BOTTOM = 18;
constexpr int OTHER_INFO_SCHEME = 7;
constexpr int OTHER_INFO_DESKTOP_SCHEME = 8;

// Product Information: the program's help topic in the help viewer, with
// F1 and F8 not acted on meanwhile.
void show_product_info(int column, int row);
// Other: a window of facts about the program over a shaded desktop; waits
// for a key or a click, then puts the screen back exactly.
void show_other_info(int column, int row);

// The two halves of show_other_info around its wait (tests look at the
// screen in between). Closing without an open also does nothing.
void open_other_info();
void close_other_info();
