// The lines of the task browser: one task per line in one of five column
// layouts, the three heading lines of each layout, and the task count.
#pragma once
#include "tasks/task_folder.h"

enum DisplayFormat {
  FORMAT_DEADLINE = 0,
  FORMAT_SYSTEMS = 1,
  FORMAT_DESCRIPTION = 2,
  FORMAT_HOURS = 3,
  FORMAT_HISTORY = 4,
};
constexpr int DISPLAY_FORMAT_COUNT = 5;

constexpr int LIST_ROWS = 15;
constexpr int LIST_SCREEN_ROW = 8;  // list row r stands on screen row r + 8

// Draws list row `row` (1..15) with the task in `format`; its status is
// that on the day `today` (a stored date).
void draw_task_line(int row, const TaskRecord *task, int highlighted, int format, const char *today);
// The three heading lines of `format` on screen rows 6 to 8; the systems
// format's column is headed `systems_label`.
void draw_list_headings(int format, const char *systems_label);
// "%5d Tasks" of `count` at column 67 of row 24.
void show_task_count(int count);
// Clears list rows from `row` to 15.
void clear_list_rows(int row);
