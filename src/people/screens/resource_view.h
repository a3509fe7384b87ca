// The resource browser's list area: 15 rows of people on screen rows 9 to
// 23, the current person highlighted, and which record each row shows.
#pragma once
#include "people/resources.h"

constexpr int RESOURCE_PAGE_ROWS = 15;
constexpr int RESOURCE_FIRST_ROW = 9;  // screen row of list row 1
constexpr int RESOURCE_BACK_ROWS = 10;  // predecessors shown above a redrawn person

// Record shown on each list row (index 1..15), 0 for an empty row.
extern int resource_row_record[RESOURCE_PAGE_ROWS + 1];

// Draws one person on a list row, highlighted when current.
void draw_resource_row(int row, const ResourceRecord *person, int current);
// Empties a list row.
void clear_resource_row(int row);
// Draws the people from `record` down from list row `row` to the last row,
// emptying the rows below the end of the list. The current person
// (resource_current_record) is highlighted.
void draw_resource_rows_from(const ResourceDatabase *db, int row, int record);
// Redraws the page around the current person: up to 10 predecessors above
// it, then up to 15 people; resource_row becomes the current person's row.
// With an empty list every row is emptied and resource_row is 0.
void redraw_resource_page(const ResourceDatabase *db);
