// Timesheet lines are printed in compressed print; a folder section that
// starts low on a page begins a new page that carries the headings again.
#include "reports/timesheet.h"

#include <cstdio>
#include <cstring>

#include "store/dates.h"
#include "store/text_helpers.h"
#include "tasks/task_state.h"

void start_timesheet(Report *report) {
  start_report_pages(report);
  report->format = REPORT_TIMESHEET;
  send_printer_code(report->out, report->normal_code);
}

// Copies at most `width` characters and no NUL, so a short text leaves the blanks after it in
// place and a long one is cut. The caller keeps column + width inside the line.
static void place(char *line, int column, const char *text, int width) {
  memcpy(line + column, text, strnlen(text, static_cast<size_t>(width)));
}

void format_timesheet_line(const Report *report, const TaskRecord *task, char line[REPORT_LINE_WIDTH + 1]) {
  memset(line, ' ', REPORT_LINE_WIDTH);
  line[0] = (task->flags & TASK_TAGGED) ? '*' : ' ';
  place(line, 1, task->project_id, 7);
  place(line, 9, task_status_text(task_state(task, report->today)), 7);
  place(line, 19, task->priority, 1);
  // date_to_screen returns a static buffer that its next call overwrites; the text is copied out
  // at once.
  place(line, 23, date_to_screen(task->deadline), 8);
  place(line, 33, task->hours_budgeted, 7);
  place(line, 42, task->hours_worked, 7);
  char number[12];
  // The remainder keeps the number to ten digits, so it fits `number` with its NUL: 12345678901
  // prints as 2345678901.
  snprintf(number, sizeof number, "%010lu", static_cast<unsigned long>(task->task_number % 10000000000ull));
  place(line, 50, number, 10);
  place(line, 62, "___ ___ ___ ___ ___ ___ ___ ___", 31);
  // The last field fills columns 95 to 130, just up to the NUL at 131.
  place(line, 95, task->description, 36);
  line[131] = '\0';
}

void start_timesheet_section(Report *report, const char *folder_name) {
  report->section_restart = 1;
  // The name ends at its first dot, so "HOME.DAT" gives "HOME"; without a dot the whole name is
  // taken, cut to fit the field.
  size_t length = strcspn(folder_name, ".");
  if (length >= sizeof report->folder_name) length = sizeof report->folder_name - 1;
  memcpy(report->folder_name, folder_name, length);
  report->folder_name[length] = '\0';
}

int print_timesheet_task(Report *report, const TaskRecord *task) {
  // Only a valid completion date closes a task; a blank or malformed one leaves it on the
  // timesheet.
  if (is_valid_date(task->date_completed)) return 0;
  char assigned[sizeof task->assigned_to + 1];
  copy_bounded(assigned, task->assigned_to, sizeof assigned);
  if (compare_names(report->person, assigned) != 0) return 0;
  char line[REPORT_LINE_WIDTH + 1];
  format_timesheet_line(report, task, line);
  print_report_line(report, line, 0);
  return 1;
}

void print_timesheet_totals(Report *report) {
  // A section that printed no task still has its restart pending; cleared here, it cannot bring
  // that folder's headings out above the totals.
  report->section_restart = 0;
  report->summary_mode = 1;
  print_report_line(report, "", 0);
  char line[REPORT_LINE_WIDTH + 1];
  memset(line, ' ', 131);
  // "TOTALS: " is 8 characters long, so its blanks start at column 62, right under those of the
  // task lines.
  place(line, 54, "TOTALS: ___ ___ ___ ___ ___ ___ ___ ___", 39);
  line[131] = '\0';
  print_report_line(report, line, 0);
  send_printer_code(report->out, report->normal_code);
  print_report_line(report, "", 0);
  print_report_line(report, "", 0);
  print_report_line(report, "Employee Signature  : ____________________________  for week ending __________", 0);
  print_report_line(report, "", 0);
  print_report_line(report, "Supervisor Signature: ____________________________", 0);
  report->summary_mode = 0;
}
