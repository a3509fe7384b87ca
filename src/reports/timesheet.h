// The printed timesheet of one person: one line per open task with seven
// empty day columns and a total to fill in by hand, then the totals and
// signature lines. Printed by the line printer in the timesheet format.
#pragma once
#include "reports/report_pages.h"

// Starts one person's timesheet: new pages numbered from 1.
void start_timesheet(Report *report);
// The timesheet line of a task (131 characters).
void format_timesheet_line(const Report *report, const TaskRecord *task, char line[REPORT_LINE_WIDTH + 1]);
// Starts a folder's section: its headings are printed with the next line.
void start_timesheet_section(Report *report, const char *folder_name);
// Prints the task's line when the task is open and assigned to the
// report's person; 1 when printed.
int print_timesheet_task(Report *report, const TaskRecord *task);
// The totals block and the signature lines.
void print_timesheet_totals(Report *report);
