/*
 * Paints the task list in plain text columns: the lines of tasks, the headings with a rule above
 * them, the task count and the blank rows below the last task. The format number picks the same
 * row in three tables, which give the columns of a line, the heading texts and the rule's run
 * lengths, so a new or changed format must be kept in step in all three. Task lines and cleared
 * rows count rows within the list and add LIST_SCREEN_ROW for direct cell writes, while headings
 * and count are drawn between begin_screen_draw and end_screen_draw.
 */
#include "tasks/screens/task_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "store/dates.h"
#include "store/text_helpers.h"
#include "tasks/task_state.h"
#include "ui/fixed_width.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

constexpr int TAG_MARK = 0x10;
constexpr int LINE_COLUMNS = 80;
constexpr unsigned char RULE = 0xC4;

static int line_attribute(int highlighted) {
  if (color_mode) return highlighted ? 0x5E : 0x1B;
  return highlighted ? 0x70 : 0x0F;
}

// One column of a line: a text field, a date, the number or the status.
enum ColumnKind { COL_TEXT, COL_DATE, COL_NUMBER, COL_STATUS };
struct LineColumn {
  ColumnKind kind;
  size_t offset;  // of the field in TaskRecord (text and date columns)
  // A width of 0 ends a format's columns; the unused entries of a table row are zero-filled and so
  // stop the loop.
  int width;
};

#define TEXT(field, width) {COL_TEXT, offsetof(TaskRecord, field), width}
#define DATE(field, width) {COL_DATE, offsetof(TaskRecord, field), width}
#define NUMBER {COL_NUMBER, 0, 11}
#define STATUS {COL_STATUS, 0, 6}

// The widths in each row add up to 78: with the tag mark in column 1 they fill columns 1 to 79 and
// leave column 80 to the memo mark.
static const LineColumn FORMAT_COLUMNS[DISPLAY_FORMAT_COUNT][9] = {
    {TEXT(project_id, 8), NUMBER, STATUS, TEXT(priority, 5), TEXT(assigned_to, 15), DATE(start_date, 10),
     DATE(deadline, 10), DATE(date_completed, 13)},
    {TEXT(project_id, 8), NUMBER, STATUS, TEXT(priority, 5), TEXT(assigned_to, 15), DATE(start_date, 10),
     TEXT(systems_affected, 23)},
    {TEXT(project_id, 8), NUMBER, STATUS, TEXT(priority, 4), TEXT(description, 49)},
    {TEXT(project_id, 8), NUMBER, STATUS, TEXT(priority, 5), TEXT(assigned_to, 15), DATE(start_date, 11),
     TEXT(hours_budgeted, 10), TEXT(hours_worked, 12)},
    {TEXT(recorded_by, 14), DATE(date_reported, 10), STATUS, TEXT(priority, 4), TEXT(description, 44)},
};

static void put_column(const LineColumn &column, const TaskRecord *task, const char *today, int attribute) {
  const char *field = reinterpret_cast<const char *>(task) + column.offset;
  switch (column.kind) {
    case COL_TEXT: put_padded(field, column.width); break;
    case COL_DATE: put_code8(date_to_screen(field), column.width); break;
    case COL_NUMBER: {
      char number[16];
      // Ten digits and a blank make up the 11 columns: task 42 gives "0000000042 ".
      snprintf(number, sizeof number, "%010lu ", static_cast<unsigned long>(task->task_number));
      put_padded(number, column.width);
      break;
    }
    case COL_STATUS:
      put_padded(task_status_marker(task_state(task, today)), 3);
      con_textattr(attribute);
      // The marker takes 3 of the 6 columns; the other 3 are blanks in the line's own attribute.
      put_padded("", column.width - 3);
      break;
  }
}

void draw_task_line(int row, const TaskRecord *task, int highlighted, int format, const char *today) {
  int attribute = line_attribute(highlighted);
  con_textattr(attribute);
  con_gotoxy(1, row);
  char mark = ' ';
  // A new task shows "!" only while it is also tagged; untagged, its mark stays blank.
  if (task->flags & TASK_TAGGED) mark = (task->flags & TASK_NEW) ? '!' : static_cast<char>(TAG_MARK);
  put_code8(std::string(1, mark).c_str(), 1);
  for (const LineColumn &column : FORMAT_COLUMNS[format]) {
    if (column.width == 0) break;
    put_column(column, task, today, attribute);
  }
  put_cell(static_cast<unsigned char>(task->memo_mark), row + LIST_SCREEN_ROW, LINE_COLUMNS);
  // Leaves the line's background in force with a different text colour for what is written next:
  // 0x1B becomes 0x1E.
  con_textattr((attribute & 0xF0) | 0x0E);
}

// Run lengths of the rule and blanks after each, ending with a 0 run.
static const int RULES[DISPLAY_FORMAT_COUNT][18] = {
    {7, 1, 10, 1, 3, 2, 3, 3, 12, 3, 8, 2, 8, 2, 8, 0, 0, 0},
    {7, 1, 10, 1, 3, 2, 3, 3, 12, 3, 8, 2, 18, 0, 0, 0, 0, 0},
    {7, 1, 10, 1, 3, 2, 3, 2, 49, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 1, 10, 1, 3, 2, 3, 3, 12, 3, 8, 2, 8, 2, 8, 2, 0, 0},
    {12, 2, 8, 2, 3, 2, 3, 2, 43, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

static const char *const HEADINGS[DISPLAY_FORMAT_COUNT][2] = {
    {"Project    Task    Sta- Pri-    Assigned      Start      Dead-     Date",
     "  ID      Number   tus  ority      To         Date       line    Complt'd"},
    {"Project    Task    Sta- Pri-    Assigned      Start                    ",
     "  ID      Number   tus  ority      To         Date    "},
    {"Project    Task    Sta- Pri-                                            ",
     "  ID      Number   tus  ority                   Description                 "},
    {"Project    Task    Sta- Pri-    Assigned      Start      Hrs.      Hrs.",
     "  ID      Number   tus  ority      To         Date     Budgeted   Worked "},
    {"  Recorded      Date    Sta- Pri-", "     by       Reported  tus  ority                Description"},
};

// Starts at column 2 because column 1 holds the tag mark, and clears the rest of the row so that a
// longer heading of the previous format leaves nothing behind.
static void heading_line(int row, const std::string &text) {
  con_gotoxy(2, row);
  con_cputs(text.c_str());
  con_clreol();
}

void draw_list_headings(int format, const char *systems_label) {
  begin_screen_draw();
  con_textattr(scheme_attr(5));
  heading_line(6, HEADINGS[format][0]);
  std::string second = HEADINGS[format][1];
  // Centres the label over its 18-column rule: a 10-character label gets 9 - 5 = 4 blanks before
  // it.
  if (format == FORMAT_SYSTEMS)
    second += std::string(static_cast<size_t>(9 - static_cast<int>(strlen(systems_label)) / 2), ' ') + systems_label;
  heading_line(7, second);
  std::string rule;
  // Takes the runs in pairs, a rule and the blanks after it, so 7, 1, 10, 1 draws 7 rule
  // characters, a blank, 10 more and a blank.
  for (int i = 0; i < 18 && RULES[format][i] != 0; i += 2)
    rule += std::string(static_cast<size_t>(RULES[format][i]), static_cast<char>(RULE)) +
            std::string(static_cast<size_t>(RULES[format][i + 1]), ' ');
  heading_line(8, rule);
  end_screen_draw();
}

void show_task_count(int count) {
  char text[16];
  // The padded number keeps the text 11 characters wide up to 99999, so a smaller count fully
  // overwrites a larger one.
  snprintf(text, sizeof text, "%5d Tasks", count);
  begin_screen_draw();
  con_textattr(scheme_attr(5));
  con_gotoxy(67, 24);
  con_cputs(text);
  end_screen_draw();
}

// Clears from `row` to the last list row, nothing when `row` is past it, and puts the caller's
// attribute back.
void clear_list_rows(int row) {
  int attribute = con_getattr();
  con_textattr(scheme_attr(4));
  for (int r = row; r <= LIST_ROWS; ++r) {
    con_gotoxy(1, r);
    con_clreol();
    // Blanks the memo mark, which draw_task_line also writes as a separate cell.
    put_cell(' ', r + LIST_SCREEN_ROW, LINE_COLUMNS);
  }
  con_textattr(attribute);
}
