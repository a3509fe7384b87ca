// The resource allocation report's arithmetic and lines: the open tasks of
// one person as intervals of days with a required work rate, the periods
// between their boundaries, and the printed line of each period.
#pragma once
#include <cstdint>
#include <vector>

#include "reports/person_calendar.h"
#include "reports/report_output.h"
#include "store/dates.h"

struct AllocationInterval {
  DayNumber first;  // the task's start date
  DayNumber last;   // its deadline
  double rate;      // remaining hours / available hours; 99.0 when none are available
  // Some of the days from today to the deadline lie in a year the person's
  // calendar does not hold: the available hours, and so the rate, are not
  // known.
  bool hours_unknown = false;
};

struct IntervalList {
  // Oldest first; the sums run newest first, as the intervals are met.
  std::vector<AllocationInterval> intervals;
  DayNumber last_end = 0;                     // the largest last day, 0 when empty
};

void add_interval(IntervalList *list, const AllocationInterval &interval);
void clear_intervals(IntervalList *list);
// The first day d + k (k >= 0) on which some interval starts or the day
// after one ends; computed modulo 65536, so intervals wholly before d do
// not count (65535 ahead when none is left).
DayNumber next_boundary(const IntervalList *list, DayNumber d);
// What a period starting on day d prints, found in one pass of the list.
struct DayAllocation {
  double rate;              // the sum of the rates of the intervals covering d
  bool hours_unknown;       // one of them has hours_unknown
  DayNumber next_boundary;  // next_boundary(list, d + 1)
};
DayAllocation allocation_of_day(const IntervalList *list, DayNumber d);

// The printed pages of the allocation report.
struct AllocationPrinter {
  ReportOutput *out;
  char today[7];
  int page_number = 1;
  int line_number = 1;   // 1: top of a page
  int lines_printed = 0; // in the whole report
  int person_index = 0;  // the person whose lines are printed
  int previous_person = 1;
  const char *person_name = "";
  char page_person[40] = "";  // the person named by the last page header
  int (*escape_pressed)() = nullptr;
  DayPartsTable days;  // the dates of the period lines
};

// Prints the period from..to with allocation x (a fraction); REPORT_CANCELLED when the
// user cancelled with Esc (the cancel mark is printed), else 0.
int print_allocation_line(AllocationPrinter *printer, DayNumber from, DayNumber to, double x);
// Prints every period of one person from today to the list's last day,
// after a line for each year in `missing_years` that the person's calendar
// lacks. REPORT_CANCELLED when cancelled, else 0.
int print_person_allocation(AllocationPrinter *printer, const IntervalList *list, DayNumber today,
                            const std::vector<int> &missing_years = {});
// The closing line saying how many open tasks of the people reported were
// left out for want of a start date (nothing when none was).
void print_allocation_left_out(AllocationPrinter *printer, int no_start_date);
