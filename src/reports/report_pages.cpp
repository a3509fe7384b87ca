// Lines are counted per page; a page holds 60 lines and its first line
// brings the page header (with the normal print code) and the headings of
// the format. Wide formats switch to compressed print before their headings.
#include "reports/report_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "store/dates.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/sort_orders.h"
#include "tasks/task_state.h"

static const char PROGRAM_VERSION[] = "Worklark v3.02";

// The third row holds the dashes and goes out with indent -1, so that they turn into the
// configured underline character; the first two are printed as they stand.
struct ListHeadings {
  const char *lines[3];
};

static const ListHeadings CRITICAL_DATES_HEADINGS = {{
    " Project    Task     Sta- Pri-    Assigned      Date       Dead-    Date",
    "   ID      Number    tus  ority      To        Entered     line    Complt'd",
    " ------- ----------  ---  ---   ------------   --------  --------  --------",
}};
static const ListHeadings HOURS_WORKED_HEADINGS = {{
    " Project    Task     Sta- Pri-    Assigned      Date       Hrs.      Hrs.",
    "   ID      Number    tus  ority      To        Entered   Budgeted   Worked",
    " ------- ----------  ---  ---   ------------   --------  --------  --------  ",
}};
static const ListHeadings BRIEF_HEADINGS = {{
    " Project         Pri-     Assigned       Dead-     Hrs.      Hrs.       Task",
    "   ID    Status  ority       To          line    Budgeted   Worked     Number                       "
    "Description",
    " ------- -------  ---   ------------   --------  --------  --------  ----------  "
    "-------------------------------------------------",
}};

// Two weeks of four-character names, so that seven days can be cut out from any starting day:
// start 2 gives Wed to Tue, and start 6 reads characters 24 to 51 of 56.
static const char DAY_NAME_ROW[] = "Mon Tue Wed Thr Fri Sat Sun Mon Tue Wed Thr Fri Sat Sun ";

void start_report_pages(Report *report) {
  report->line_on_page = 1;
  report->page_number = 1;
  report->cancelled = 0;
}

// A negative indent is a flag for underline rows: no blanks, and each '-' is replaced. The line is
// not counted here, so a caller that wants it on the page must advance line_on_page.
static void put_line(Report *report, const char *text, int indent) {
  if (indent < 0) {
    for (const char *p = text; *p; ++p)
      report_put_char(report->out, *p == '-' ? static_cast<unsigned char>(report->settings->underline_char)
                                              : static_cast<unsigned char>(*p));
  } else {
    static const char BLANKS[] = "                                ";
    for (int left = indent; left > 0; left -= static_cast<int>(sizeof BLANKS - 1))
      report_put_bytes(report->out, BLANKS, static_cast<size_t>(std::min(left, static_cast<int>(sizeof BLANKS - 1))));
    report_put_text(report->out, text);
  }
  report_put_char(report->out, '\n');
}

// Lines of the page header and headings: printed as lines of the page, but
// never themselves bringing another header.
static void heading_line(Report *report, const char *text, int indent) {
  put_line(report, text, indent);
  ++report->line_on_page;
}

static void folder_heading(Report *report) {
  char line[40];
  snprintf(line, sizeof line, "Folder: %s", report->folder_name);
  heading_line(report, line, 0);
  heading_line(report, "", 0);
}

static void list_headings(Report *report, const ListHeadings &headings) {
  folder_heading(report);
  heading_line(report, headings.lines[0], 0);
  heading_line(report, headings.lines[1], 0);
  heading_line(report, headings.lines[2], -1);
}

static void timesheet_headings(Report *report) {
  char line[REPORT_LINE_WIDTH + 40];
  snprintf(line, sizeof line, "Folder: %s    Assigned To: %s", report->folder_name, report->person);
  heading_line(report, line, 0);
  heading_line(report, "", 0);
  heading_line(report, " Project         Pri-    Dead-    Hrs.     Hrs.      Task              Hours Worked", 0);
  // A start of week outside 0 to 6 falls back to Monday, as the offset below would otherwise leave
  // DAY_NAME_ROW.
  int start = report->start_of_week >= 0 && report->start_of_week < 7 ? report->start_of_week : 0;
  snprintf(line, sizeof line, "   ID    Status  ority   line   Budgeted  Worked    Number    %.28s%s",
           DAY_NAME_ROW + start * 4, "TOT               Description");
  heading_line(report, line, 0);
  heading_line(report,
               " ------- -------  ---  -------- -------- -------- ----------  --- --- --- --- --- --- --- ---  "
               "-----------------------------------",
               -1);
}

static void page_top(Report *report) {
  if (report->line_on_page == 1) report->section_restart = 0;
  if (!report->section_restart) {
    send_printer_code(report->out, report->normal_code);
    char header[REPORT_LINE_WIDTH];
    snprintf(header, sizeof header, "   %s%21s%s%20sPage %d", date_to_screen(report->today), "", PROGRAM_VERSION, "",
             report->page_number);
    heading_line(report, header, 0);
  }
  heading_line(report, "", 0);
  switch (report->format) {
    case REPORT_CRITICAL_DATES: list_headings(report, CRITICAL_DATES_HEADINGS); break;
    case REPORT_HOURS_WORKED: list_headings(report, HOURS_WORKED_HEADINGS); break;
    case REPORT_BRIEF:
    case REPORT_TIMESHEET:
      send_printer_code(report->out, report->compressed_code);
      if (report->section_restart) {
        if (report->line_on_page > 50) form_feed(report);
        else {
          heading_line(report, "", 0);
          heading_line(report, "", 0);
        }
      }
      // Without this, print_report_line would come back here for the very next line in mid-page.
      report->section_restart = 0;
      // A summary that runs onto a new page in these formats gets the page header but no folder or
      // column headings.
      if (report->summary_mode) break;
      if (report->format == REPORT_BRIEF) list_headings(report, BRIEF_HEADINGS);
      else timesheet_headings(report);
      break;
    default: break;
  }
}

static void count_line(Report *report) {
  if (++report->line_on_page > REPORT_PAGE_LINES) {
    report_put_char(report->out, '\f');
    report->line_on_page = 1;
    ++report->page_number;
  }
}

// Esc is looked at before the line is printed, yet that line still goes out, followed by the
// cancel notice. Later calls return at once, so the notice appears once and callers need not test
// for a cancel after each line. The notice bypasses the line count.
void print_report_line(Report *report, const char *text, int indent) {
  if (report->cancelled) return;
  if (report->escape_pressed && report->escape_pressed()) report->cancelled = 1;
  if (report->line_on_page == 1 || report->section_restart) page_top(report);
  put_line(report, text, indent);
  count_line(report);
  if (report->cancelled) put_line(report, "< Report Canceled >", indent);
}

// Unlike print_report_line this also works after a cancel. It advances the page number, so a
// caller that wants numbering to start again must set it afterwards.
void form_feed(Report *report) {
  report_put_char(report->out, '\f');
  ++report->page_number;
  report->line_on_page = 1;
}

// A valid completion date is what makes a task closed, and a closed task is never late. A deadline
// of today is not late either, since the difference is then zero and not negative. An unknown
// selection picks no task.
int task_selected(const TaskRecord *task, int selection, const char *today) {
  bool closed = is_valid_date(task->date_completed);
  bool late = !closed && is_valid_date(task->deadline) && days_between(task->deadline, today) < 0;
  switch (selection) {
    case SELECT_ALL: return 1;
    case SELECT_LATE: return late;
    case SELECT_OPEN: return !closed;
    case SELECT_CLOSED: return closed;
    case SELECT_TAGGED: return (task->flags & TASK_TAGGED) != 0;
    default: return 0;
  }
}

static const char *const SELECTION_LINES[] = {"All Tasks Printed", "Late Tasks Only", "Open Tasks Only",
                                              "Closed Tasks Only", "Tagged Tasks Only"};

// Does nothing until a task has been counted, and clears the count at the end, so calling it after
// each group and again at the end of the report gives no empty summary. section_restart is cleared
// first so that the summary does not open a new section.
void print_report_summary(Report *report) {
  if (report->tasks_printed == 0) return;
  report->section_restart = 0;
  report->summary_mode = 1;
  for (int i = 0; i < 3; ++i) print_report_line(report, "", 0);
  // The lines are indexed by selection - 1, so SELECTION_LINES must keep the order of the
  // selection values. One outside the range takes the first line instead of reading past the
  // table.
  int selection = report->selection >= SELECT_ALL && report->selection <= SELECT_TAGGED ? report->selection : 1;
  print_report_line(report, SELECTION_LINES[selection - 1], 0);
  std::string sort_line = sort_order_line(report->sort_order, report->settings->systems_label.c_str());
  print_report_line(report, sort_line.c_str(), 0);
  char line[64];
  snprintf(line, sizeof line, "Number of Tasks Printed: %d", report->tasks_printed);
  print_report_line(report, line, 0);
  report->tasks_printed = 0;
  report->summary_mode = 0;
}

// Copies `width` characters of a field into the line at `column`.
static void place(char *line, int column, const char *text, int width) {
  // Stops at a zero byte, so a short field leaves the blanks already in the line. Nothing checks
  // the column: column + width must stay within the caller's buffer.
  size_t length = strnlen(text, static_cast<size_t>(width));
  memcpy(line + column, text, length);
}

// The tables below are filled by position, so a new field has to be added at the same place in all
// three. length is where the line ends: critical dates put the 8 characters of the completion date
// at 67, which gives 75.
struct ListColumns {
  int status_marker, status_text, priority, assigned, reported, deadline, completed, budgeted, worked,
      description, number, length;
};
// Columns from 0; -1 leaves the field out.
static const ListColumns CRITICAL_DATES_COLUMNS = {21, -1, 27, 32, 47, 57, 67, -1, -1, -1, 9, 75};
static const ListColumns HOURS_WORKED_COLUMNS = {21, -1, 27, 32, 47, -1, -1, 57, 67, -1, 9, 74};
static const ListColumns BRIEF_COLUMNS = {-1, 9, 19, 24, -1, 39, -1, 50, 60, 81, 69, 131};

// Any other format, the timesheet included, gets the critical dates layout.
static const ListColumns &columns_of(int format) {
  if (format == REPORT_HOURS_WORKED) return HOURS_WORKED_COLUMNS;
  if (format == REPORT_BRIEF) return BRIEF_COLUMNS;
  return CRITICAL_DATES_COLUMNS;
}

// Lays the fields over a line of blanks and ends it at the layout's length. It prints and counts
// nothing, so the caller decides what becomes of the text.
void format_task_line(const Report *report, const TaskRecord *task, char line[REPORT_LINE_WIDTH + 1]) {
  const ListColumns &c = columns_of(report->format);
  memset(line, ' ', REPORT_LINE_WIDTH);
  line[0] = (task->flags & TASK_TAGGED) ? '*' : ' ';
  place(line, 1, task->project_id, 7);
  char number[12];
  // The remainder keeps the text at the ten digits the column holds; 42 gives 0000000042.
  snprintf(number, sizeof number, "%010lu", static_cast<unsigned long>(task->task_number % 10000000000ull));
  place(line, c.number, number, 10);
  TaskState state = task_state(task, report->today);
  if (c.status_marker >= 0) place(line, c.status_marker, task_status_marker(state), 3);
  if (c.status_text >= 0) place(line, c.status_text, task_status_text(state), 7);
  place(line, c.priority, task->priority, 1);
  place(line, c.assigned, task->assigned_to, 12);
  if (c.reported >= 0) place(line, c.reported, date_to_screen(task->date_reported), 8);
  if (c.deadline >= 0) place(line, c.deadline, date_to_screen(task->deadline), 8);
  if (c.completed >= 0) place(line, c.completed, date_to_screen(task->date_completed), 8);
  if (c.budgeted >= 0) place(line, c.budgeted, task->hours_budgeted, 7);
  if (c.worked >= 0) place(line, c.worked, task->hours_worked, 7);
  if (c.description >= 0) place(line, c.description, task->description, 49);
  line[c.length] = '\0';
}

// With the name order, a change of assignee closes the group: its summary is printed, and the next
// person starts a new page. This relies on tasks arriving grouped by assignee, as each is compared
// with the one before it.
void print_list_task(Report *report, const TaskRecord *task) {
  if (report->sort_order == SORT_NAME && !report->first_task && report->line_on_page != 1 &&
      memcmp(task->assigned_to, report->group_assignee, 12) != 0) {
    print_report_summary(report);
    form_feed(report);
    // Has to follow form_feed, which has just advanced the number; each person's pages count from
    // 1.
    report->page_number = 1;
  }
  // The field may fill all 12 bytes without a zero, hence the fixed copy and the terminator added
  // after it.
  memcpy(report->group_assignee, task->assigned_to, 12);
  report->group_assignee[12] = '\0';
  report->first_task = 0;
  char line[REPORT_LINE_WIDTH + 1];
  format_task_line(report, task, line);
  print_report_line(report, line, 0);
  ++report->tasks_printed;
}

// Takes 10 lines, or 14 with the trailing blanks. Under a format without headings, the header, a
// blank line and four such blocks fill 58 of the 60 lines. The block is not kept together: a page
// may end inside it. tasks_printed is left alone.
void print_task_block(Report *report, const TaskRecord *task, int trailing) {
  char line[REPORT_LINE_WIDTH + 40];
  char recorded[20];
  copy_bounded(recorded, bracket_field(task->recorded_by, 12), sizeof recorded);
  char reported[12];
  copy_bounded(reported, date_to_screen(task->date_reported), sizeof reported);
  snprintf(line, sizeof line, "Recorded By: %s  on  [%s]       Status: [%s]", recorded, reported,
           task_status_text(task_state(task, report->today)));
  print_report_line(report, line, 6);
  print_report_line(report, "", 6);
  snprintf(line, sizeof line, "Project ID :    %s", bracket_field(task->project_id, 7));
  print_report_line(report, line, 6);
  char label[20];
  snprintf(label, sizeof label, "%s:", report->settings->systems_label.c_str());
  snprintf(line, sizeof line, "Task Number:    [%010lu]    %-17s %s",
           static_cast<unsigned long>(task->task_number), label, bracket_field(task->systems_affected, 16));
  print_report_line(report, line, 6);
  char assigned[20];
  // Copied out first, so that the line stays right even if the second bracket_field call reuses
  // the buffer of the first.
  copy_bounded(assigned, bracket_field(task->assigned_to, 12), sizeof assigned);
  snprintf(line, sizeof line, "Assigned To:    %s  Priority:         %s", assigned, bracket_field(task->priority, 1));
  print_report_line(report, line, 6);
  snprintf(line, sizeof line, "Hrs. Budgeted:  [%.7s]       Hrs. Worked:      [%.7s]", task->hours_budgeted,
           task->hours_worked);
  print_report_line(report, line, 6);
  char start[12];
  copy_bounded(start, date_to_screen(task->start_date), sizeof start);
  snprintf(line, sizeof line, "Start Date :    [%s]      Deadline:         [%s]", start, date_to_screen(task->deadline));
  print_report_line(report, line, 6);
  snprintf(line, sizeof line, "Date Completed: [%s]", date_to_screen(task->date_completed));
  print_report_line(report, line, 6);
  print_report_line(report, "", 6);
  snprintf(line, sizeof line, "Description: %s", bracket_field(task->description, 49));
  print_report_line(report, line, 6);
  if (trailing)
    for (int i = 0; i < 4; ++i) print_report_line(report, "", 0);
}

// The memo is one block of 45 * 55 = 2475 bytes cut into rows by position, with no line ends
// looked for: row 2 starts at byte 110.
constexpr int MEMO_LINES = 45;
constexpr int MEMO_COLUMNS = 55;

// On a fresh page without format headings, the header and blank line take 2 lines and the text up
// to the memo 13, which leaves exactly the 45 rows of the memo. A memo that does not open is left
// out without marking the report.
void print_work_order(Report *report, const TaskRecord *task, const char *directory, const char *memo_name) {
  print_task_block(report, task, 0);
  print_report_line(report, "", 6);
  print_report_line(report, "Memo", 6);
  print_report_line(report, "", 6);
  int fd = report->cancelled || !memo_name ? -1 : open_data_file(directory, memo_name, MEMO_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    char memo[MEMO_LINES * MEMO_COLUMNS];
    // A short memo leaves the rest blank: after 100 bytes, row 1 holds 45 characters and 10
    // blanks.
    memset(memo, ' ', sizeof memo);
    long n = file_read(fd, memo, sizeof memo);
    file_close(fd);
    // Makes close_report_output return -1, and a printer job is then not submitted.
    if (n < 0) report_read_failed(report->out);
    if (n >= 0) {
      // Memo lines go out directly: they do not count towards the page.
      for (int row = 0; row < MEMO_LINES; ++row) {
        report_put_bytes(report->out, "           ", 11);
        report_put_bytes(report->out, memo + row * MEMO_COLUMNS, MEMO_COLUMNS);
        // The return after the line feed brings the next row to the left margin even when
        // carriage_returns is off.
        report_put_bytes(report->out, "\n\r", 2);
      }
    }
  }
  // Also resets the line count, which the memo rows never advanced, so the next work order starts
  // with a header.
  form_feed(report);
}
