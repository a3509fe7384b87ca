// The walk over every task folder of the data directory, for the reports
// that look at one person's tasks everywhere: a list of the folder files and
// a handle of the walk's own that opens them one after another.
#pragma once
#include <string>
#include <vector>

#include "reports/allocation.h"
#include "reports/timesheet.h"
#include "reports/report_pages.h"
#include "tasks/task_folder.h"

struct CalendarFile;

struct FolderWalk {
  std::string directory;
  std::vector<std::string> names;  // base names, in walking order
  size_t position = 0;             // index of the open folder in names
  TaskFolder folder;               // the walk's own handle (closed at the end)
  int scan_record = 1;             // next record the allocation scan reads
  int skipped = 0;                 // listed folders that could not be opened
};

// Lists the *.TSK files of `directory`. The walk goes through them in the
// reverse of the directory order (B.TSK before A.TSK).
void list_all_folders(FolderWalk *walk, const char *directory);
// Opens the first folder that opens (taking in its NAME.CPY); false when
// none does. The caller has closed its own folder first (every data file is
// held exclusively).
bool start_folder_walk(FolderWalk *walk);
// Closes the walk's folder and forgets the list.
void end_folder_walk(FolderWalk *walk);

// Prints the timesheet of report->person from the walk position to the end
// of the list; 27 when the user cancelled, else 0.
int print_timesheet(Report *report, FolderWalk *walk);

// The allocation scan: fills *entry with the next open task of `person`
// (its days and required rate over the person's chain of `calendar`, from
// `today` on) and returns 98; 0 after the last folder; 27 when Esc was pressed.
int next_allocation(FolderWalk *walk, const CalendarFile *calendar, const char *person, int calendar_head,
                    const char *today,
                    AllocationInterval *entry, int (*escape_pressed)());
