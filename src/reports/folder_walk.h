// The walk over every task folder of the data directory, for the reports
// that look at one person's tasks everywhere: a list of the folder files and
// a handle of the walk's own that opens them one after another.
#pragma once
#include <string>
#include <vector>

#include "reports/allocation.h"
#include "reports/person_calendar.h"
#include "reports/person_key.h"
#include "reports/timesheet.h"
#include "reports/report_pages.h"
#include "tasks/task_folder.h"

struct CalendarFile;

// An open task of a folder as the allocation scan needs it.
struct AllocationTask {
  PersonKey assigned;
  bool no_start_date;  // left out of the allocation for want of a start date
  DayNumber first, last;
  int16_t remaining;   // whole hours budgeted less whole hours worked
};

// An open task of a folder as the timesheets print it.
struct TimesheetLine {
  PersonKey assigned;
  char text[REPORT_LINE_WIDTH + 1];     // its timesheet line
};
struct TimesheetFolder {
  std::string name;
  std::vector<TimesheetLine> lines;     // in the Deadline order
};

struct FolderWalk {
  std::string directory;
  std::vector<std::string> names;  // base names, in walking order
  size_t position = 0;             // index of the open folder in names
  TaskFolder folder;               // the walk's own handle (closed at the end)
  int skipped = 0;                 // listed folders that could not be opened
  int read_failed = 0;             // a folder or a record could not be read
  // The allocation scan: the years the person's calendar lacks for the days
  // of the person's tasks (since start_folder_walk), and the open tasks of
  // the people scanned that have no start date (since list_all_folders).
  std::vector<int> missing_years;
  int no_start_date = 0;
  // The timesheets' view of the folders that opened, read once a report.
  std::vector<TimesheetFolder> sheets;
  bool sheets_read = false;
  // The allocation scan's view of each listed folder, read once a report
  // (by list position), and the next task of it to look at.
  std::vector<std::vector<AllocationTask>> scanned;
  std::vector<bool> scan_done;
  size_t scan_index = 0;
  // The calendar of the person scanned (since start_folder_walk), and the
  // dates of the day numbers met.
  PersonCalendar hours;
  DayPartsTable days;
};

// Lists the *.TSK files of `directory`. The walk goes through them in the
// reverse of the directory order (B.TSK before A.TSK).
void list_all_folders(FolderWalk *walk, const char *directory);
// Opens the first folder that opens (taking in its NAME.CPY); false when
// none does. The caller has closed its own folder first (every data file is
// held exclusively). For the people after the first, once the report has
// read every folder, nothing is opened again (true): the walk goes on from
// what it read, which opening a folder again would not change.
bool start_folder_walk(FolderWalk *walk);
// Closes the walk's folder and forgets the list.
void end_folder_walk(FolderWalk *walk);

// Prints the timesheet of report->person from the walk position to the end
// of the list; REPORT_CANCELLED when the user cancelled, else 0. The first call of a
// report reads the folders (taking in their NAME.CPY) and keeps their open
// tasks' lines for the people after. A task that cannot be read ends its
// folder's list and marks the report's output.
int print_timesheet(Report *report, FolderWalk *walk);

// The allocation scan: fills *entry with the next open task of `person`
// (its days and required rate over the person's chain of `calendar`, from
// `today` on; hours_unknown when the calendar lacks a year of the days from
// today to the deadline, the year then noted in walk->missing_years) and
// returns REPORT_ENTRY_FOUND; 0 after the last folder; REPORT_CANCELLED when
// Esc was pressed. A record that cannot be read is passed over and noted in
// walk->read_failed.
int next_allocation(FolderWalk *walk, const CalendarFile *calendar, const char *person, int calendar_head,
                    const char *today, AllocationInterval *entry, int (*escape_pressed)());
