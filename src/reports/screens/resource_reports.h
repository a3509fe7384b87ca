// The two reports on the people of the resource database: the resource
// allocation report and the timeslips (one timesheet per person). Both read
// the tasks of every folder of the data directory, so they close the user's
// open folder for their run and open it again on every way out.
#pragma once
#include "people/screens/people_files.h"
#include "reports/screens/report_destination.h"
#include "tasks/task_folder.h"

// "Report On": 1 all people, 2 tagged people, 0 cancelled.
int choose_people();
void allocation_report(TaskFolder *folder, const char *today, const PeopleFiles *people,
                       const ReportContext *context);
void timeslips_report(TaskFolder *folder, const char *today, const PeopleFiles *people,
                      const ReportContext *context);
