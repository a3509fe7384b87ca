// Interval arithmetic is done in unsigned 16-bit day numbers, as the files
// store them: a boundary search that wraps past 65535 simply finds nothing.
#include "reports/allocation.h"

#include <cstring>

#include "store/text_helpers.h"

void add_interval(IntervalList *list, const AllocationInterval &interval) {
  list->intervals.insert(list->intervals.begin(), interval);
  if (interval.last > list->last_end) list->last_end = interval.last;
}

void clear_intervals(IntervalList *list) {
  list->intervals.clear();
  list->last_end = 0;
}

DayNumber next_boundary(const IntervalList *list, DayNumber d) {
  uint16_t k = 65535;
  for (const AllocationInterval &interval : list->intervals) {
    uint16_t to_start = static_cast<uint16_t>(interval.first - d);
    uint16_t after_end = static_cast<uint16_t>(interval.last + 1 - d);
    if (to_start < k) k = to_start;
    if (after_end < k) k = after_end;
  }
  return static_cast<DayNumber>(d + k);
}

double allocation_on(const IntervalList *list, DayNumber d) {
  double sum = 0.0;
  for (const AllocationInterval &interval : list->intervals)
    if (interval.first <= d && d <= interval.last) sum += interval.rate;
  return sum;
}

static void allocation_page_header(AllocationPrinter *printer) {
  report_printf(printer->out, "   %s                     Worklark v3.01                    Page %d\n",
                date_to_screen(printer->today), printer->page_number);
  char name[40];
  copy_bounded(name, printer->person_name, sizeof name);
  trim_right(name);
  report_printf(printer->out, "\n\n\n\n      Allocation Report For %s", name);
  report_put_text(printer->out, printer->page_number == 1 ? "\n\n" : "  (cont'd)\n\n");
  printer->line_number = 8;
}

int print_allocation_line(AllocationPrinter *printer, DayNumber from, DayNumber to, double x) {
  if (printer->line_number == 61 || printer->person_index != printer->previous_person) {
    if (printer->person_index != printer->previous_person) printer->page_number = 1;
    else ++printer->page_number;
    printer->line_number = 1;
    report_put_char(printer->out, '\f');
    printer->previous_person = printer->person_index;
  }
  if (printer->line_number == 1) allocation_page_header(printer);
  char from_text[9], to_text[9];
  copy_bounded(from_text, date_to_screen(date_from_day_number(from)), sizeof from_text);
  copy_bounded(to_text, date_to_screen(date_from_day_number(to)), sizeof to_text);
  if (printer->escape_pressed && printer->escape_pressed()) {
    report_put_text(printer->out, " << Report Canceled >>\n");
    return 27;
  }
  if (x > 98.0)
    report_printf(printer->out, "      %s - %s ... << Task Exists With No Time Available >>\n", from_text, to_text);
  else
    report_printf(printer->out, "      %s - %s ... %8.2lf%%\n", from_text, to_text, x * 100.0);
  ++printer->lines_printed;
  ++printer->line_number;
  return 0;
}

int print_person_allocation(AllocationPrinter *printer, const IntervalList *list, DayNumber today) {
  // `from` runs in 32 bits so that a last day of 65535 still ends the loop.
  for (uint32_t from = today; from <= list->last_end;) {
    uint32_t to = static_cast<uint32_t>(next_boundary(list, static_cast<DayNumber>(from + 1))) - 1;
    if (to < from) to = list->last_end;  // no boundary left ahead
    if (print_allocation_line(printer, static_cast<DayNumber>(from), static_cast<DayNumber>(to),
                              allocation_on(list, static_cast<DayNumber>(from))) == 27)
      return 27;
    from = to + 1;
  }
  return 0;
}
