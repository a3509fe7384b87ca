// The five task reports of the Reports menu and the browser's "Report
// Format" menu: Critical Dates, Hours Worked, Brief Desc. (one line per
// task), Abbreviated (a block per task) and Full Page Work Orders.
#pragma once

void report_critical_dates(int column, int row);
void report_hours_worked(int column, int row);
void report_brief(int column, int row);
void report_abbreviated(int column, int row);
void report_full_page(int column, int row);
