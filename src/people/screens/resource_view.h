// The resource browser's list area: 15 rows of people on screen rows 9 to
// 23, the current person highlighted, and which record each row shows.
#pragma once
#include <string>
#include <vector>

#include "people/resources.h"
#include "people/screens/people_files.h"

constexpr int RESOURCE_PAGE_ROWS = 15;
constexpr int RESOURCE_FIRST_ROW = 9;  // screen row of list row 1
constexpr int RESOURCE_BACK_ROWS = 10;  // predecessors shown above a redrawn person

// The resource browser's state while it runs.
struct ResourceBrowser {
  const PeopleFiles *files = nullptr;  // the database and calendar it works on
  ResourceRecord current{};            // the current person
  int current_record = 0;              // its record number, 0 when none
  int row = 0;                         // its list row, 0 when the list is empty
  int row_record[RESOURCE_PAGE_ROWS + 1] = {};  // record on each list row (1..15), 0 = empty
  int click_x = 0, click_y = 0;        // last click on the list rows, from 1; 0 = none
  // The list as it stands in the file: record numbers in list order and
  // the search text of each.
  std::vector<int> records;
  std::vector<std::string> texts;
};

// Draws one person on a list row, highlighted when current.
void draw_resource_row(int row, const ResourceRecord *person, int current);
// Empties a list row.
void clear_resource_row(ResourceBrowser *browser, int row);
// Draws the people from `record` down from list row `row` to the last row,
// emptying the rows below the end of the list. The current person
// is highlighted.
void draw_resource_rows_from(ResourceBrowser *browser, int row, int record);
// Redraws the page around the current person: up to 10 predecessors above
// it, then up to 15 people; the browser's row becomes the current person's.
// With an empty list every row is emptied and the row is 0.
void redraw_resource_page(ResourceBrowser *browser);
