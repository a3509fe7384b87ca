// The title screen shown once at start-up, and the title line on row 1:
// the program title, the clock's "Time:" label and the open folder.
#pragma once

constexpr long TITLE_SCREEN_WAIT_MS = 4000;
constexpr int TITLE_TEXT_COLUMN = 26;
constexpr int TIME_LABEL_COLUMN = 3;
constexpr int FOLDER_TITLE_COLUMN = 60;
constexpr int FOLDER_TITLE_NAME_WIDTH = 12;

extern const char PROGRAM_TITLE[];

// Clears the screen, frames it, shows the title page for TITLE_SCREEN_WAIT_MS
// (a key or a click ends the wait early; the key is used up), then shades the
// desktop again.
void show_title_screen();
// Start-up calls the title screen through this hook.
extern void (*title_screen_hook)();

// Row 1: 80 blanks and the program title from column 26.
void draw_title_line();
// "Time:" at column 3; the key reader keeps the clock in columns 9 to 16.
void show_time_label();
// "Folder: " and the name padded to 12 at column 60.
void show_folder_title(const char *name);
