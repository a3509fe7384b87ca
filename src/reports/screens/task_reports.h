// The five task reports of the Reports menu and the browser's "Report
// Format" menu: Critical Dates, Hours Worked, Brief Desc. (one line per
// task), Abbreviated (a block per task) and Full Page Work Orders.
#pragma once
#include "reports/screens/report_destination.h"
#include "tasks/task_folder.h"

// Each reports on `folder` (the open folder, which stays open) as of the
// stored date `today`, with the run's report settings and configuration.
void report_critical_dates(TaskFolder *folder, const char *today, const ReportContext *context);
void report_hours_worked(TaskFolder *folder, const char *today, const ReportContext *context);
void report_brief(TaskFolder *folder, const char *today, const ReportContext *context);
void report_abbreviated(TaskFolder *folder, const char *today, const ReportContext *context);
void report_full_page(TaskFolder *folder, const char *today, const ReportContext *context);
