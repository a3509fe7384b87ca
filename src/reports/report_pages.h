// The page machinery shared by every printed report: the line printer with
// its page header and column headings, 60-line pages, the underline
// character, cancelling, the selection rule, summaries and the task lines
// and blocks of the task reports.
#pragma once
#include <cstdint>

#include "reports/report_output.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"

enum ReportFormat {
  REPORT_ABBREVIATED = 0,
  REPORT_FULL_PAGE = 1,
  REPORT_CRITICAL_DATES = 2,
  REPORT_HOURS_WORKED = 3,
  REPORT_BRIEF = 4,
  REPORT_TIMESHEET = 5,
};

// The items of the "Select" menu, in menu order.
enum ReportSelection {
  SELECT_ALL = 1,
  SELECT_LATE = 2,
  SELECT_OPEN = 3,
  SELECT_CLOSED = 4,
  SELECT_TAGGED = 5,
};

constexpr int REPORT_PAGE_LINES = 60;
constexpr int REPORT_LINE_WIDTH = 132;

// One running report. The screen that starts it fills the output, the
// settings, the date, the folder and the codes, and the escape check.
struct Report {
  ReportOutput *out;
  const ReportSettings *settings;
  const char *normal_code;      // printer codes (TSK.CFG)
  const char *compressed_code;
  char today[7];                // MMDDYY
  char folder_name[9];          // for the headings, up to its first "."
  int format;
  int line_on_page;
  int page_number;
  int cancelled;
  int section_restart;
  int summary_mode;
  int tasks_printed;
  char group_assignee[13];
  int first_task;
  int selection;
  int sort_order;
  // Timesheets: the person of the headings and the first day of the week.
  char person[13];
  int start_of_week;
  // 1 when the user asked to cancel (ESC); null means never.
  int (*escape_pressed)();
  // Work orders: the memo files, searched once for the whole report; null
  // when each memo is opened to see whether it is there.
  ListedDataFiles *memo_files;
  const char *directory;  // work orders: where the memo files are
};

// Line on page 1, page number 1, not cancelled.
void start_report_pages(Report *report);
// The line printer: page header and headings when due, then the line with
// `indent` blanks before it (-1: every "-" becomes the underline character)
// and a line feed.
void print_report_line(Report *report, const char *text, int indent);
void form_feed(Report *report);
// 1 when the task belongs to the report's selection.
int task_selected(const TaskRecord *task, int selection, const char *today);
// The summary block of the list reports (nothing when no task was printed).
void print_report_summary(Report *report);
// The one-line form of a task in the list formats.
void format_task_line(const Report *report, const TaskRecord *task, char line[REPORT_LINE_WIDTH + 1]);
// Prints a task line of a list report, with the group break by assignee
// when sorted by name.
void print_list_task(Report *report, const TaskRecord *task);
// The ten-line block of the Abbreviated report and the work order; with
// `trailing`, four empty lines follow.
void print_task_block(Report *report, const TaskRecord *task, int trailing);
// The work order: the block, "Memo" and the memo's 45 lines of 55
// characters (from `memo_name`.MMO in `directory` when it exists; null:
// none), then a form feed.
void print_work_order(Report *report, const TaskRecord *task, const char *directory, const char *memo_name);
