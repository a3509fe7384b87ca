// Interval arithmetic is done in unsigned 16-bit day numbers, as the files
// store them: a boundary search that wraps past 65535 simply finds nothing.
#include "reports/allocation.h"

#include <cstdio>
#include <cstring>

#include "store/text_helpers.h"

void add_interval(IntervalList *list, const AllocationInterval &interval) {
  list->intervals.push_back(interval);
  if (interval.last > list->last_end) list->last_end = interval.last;
}

void clear_intervals(IntervalList *list) {
  list->intervals.clear();
  list->last_end = 0;
}

DayAllocation allocation_of_day(const IntervalList *list, DayNumber d) {
  DayAllocation day{0.0, false, 0};
  DayNumber after = static_cast<DayNumber>(d + 1);
  uint16_t k = 65535;
  // Newest first, the order the rates were always added in.
  for (auto interval = list->intervals.rbegin(); interval != list->intervals.rend(); ++interval) {
    uint16_t to_start = static_cast<uint16_t>(interval->first - after);
    uint16_t after_end = static_cast<uint16_t>(interval->last + 1 - after);
    if (to_start < k) k = to_start;
    if (after_end < k) k = after_end;
    if (interval->first <= d && d <= interval->last) {
      day.rate += interval->rate;
      day.hours_unknown = day.hours_unknown || interval->hours_unknown;
    }
  }
  day.next_boundary = static_cast<DayNumber>(after + k);
  return day;
}

DayNumber next_boundary(const IntervalList *list, DayNumber d) {
  return allocation_of_day(list, static_cast<DayNumber>(d - 1)).next_boundary;
}

static void allocation_page_header(AllocationPrinter *printer) {
  report_printf(printer->out, "   %s                     Worklark v3.01                    Page %d\n",
                date_to_screen(printer->today), printer->page_number);
  char name[40];
  copy_bounded(name, printer->person_name, sizeof name);
  trim_right(name);
  copy_bounded(printer->page_person, name, sizeof printer->page_person);
  report_printf(printer->out, "\n\n\n\n      Allocation Report For %s", name);
  report_put_text(printer->out, printer->page_number == 1 ? "\n\n" : "  (cont'd)\n\n");
  printer->line_number = 8;
}

// Starts a page when one is due (line 61, or a new person) and prints its
// header at the top of a page.
static void allocation_page(AllocationPrinter *printer) {
  if (printer->line_number == 61 || printer->person_index != printer->previous_person) {
    if (printer->person_index != printer->previous_person) printer->page_number = 1;
    else ++printer->page_number;
    printer->line_number = 1;
    report_put_char(printer->out, '\f');
    printer->previous_person = printer->person_index;
  }
  if (printer->line_number == 1) allocation_page_header(printer);
}

static void count_allocation_line(AllocationPrinter *printer) {
  ++printer->lines_printed;
  ++printer->line_number;
}

// Day number n as date_to_screen(date_from_day_number(n)) writes it.
static void screen_date(AllocationPrinter *printer, DayNumber n, char text[9]) {
  const DateParts &parts = day_parts(&printer->days, n);
  const int values[3] = {parts.month % 100, parts.day % 100, parts.year % 100};
  for (int i = 0; i < 3; ++i) {
    text[3 * i] = static_cast<char>('0' + values[i] / 10);
    text[3 * i + 1] = static_cast<char>('0' + values[i] % 10);
    text[3 * i + 2] = i < 2 ? '/' : '\0';
  }
}

// One period line: its dates and `result` (a percentage or why there is none).
static int period_line(AllocationPrinter *printer, DayNumber from, DayNumber to, const char *result) {
  allocation_page(printer);
  char from_text[9], to_text[9];
  screen_date(printer, from, from_text);
  screen_date(printer, to, to_text);
  if (printer->escape_pressed && printer->escape_pressed()) {
    report_put_text(printer->out, " << Report Canceled >>\n");
    return REPORT_CANCELLED;
  }
  report_printf(printer->out, "      %s - %s ... %s\n", from_text, to_text, result);
  count_allocation_line(printer);
  return 0;
}

int print_allocation_line(AllocationPrinter *printer, DayNumber from, DayNumber to, double x) {
  char result[64];
  if (x > 98.0) copy_bounded(result, "<< Task Exists With No Time Available >>", sizeof result);
  else snprintf(result, sizeof result, "%8.2lf%%", x * 100.0);
  return period_line(printer, from, to, result);
}

// A line of the report that is no period, under the page rules of one.
static void note_line(AllocationPrinter *printer, const char *text) {
  allocation_page(printer);
  report_printf(printer->out, "      %s\n", text);
  count_allocation_line(printer);
}

int print_person_allocation(AllocationPrinter *printer, const IntervalList *list, DayNumber today,
                            const std::vector<int> &missing_years) {
  char name[40];
  copy_bounded(name, printer->person_name, sizeof name);
  trim_right(name);
  for (int year : missing_years) {
    char line[96];
    snprintf(line, sizeof line, "<< %s Has No Calendar For %d >>", name, year);
    note_line(printer, line);
  }
  // `from` runs in 32 bits so that a last day of 65535 still ends the loop.
  for (uint32_t from = today; from <= list->last_end;) {
    DayNumber day = static_cast<DayNumber>(from);
    DayAllocation allocation = allocation_of_day(list, day);
    uint32_t to = static_cast<uint32_t>(allocation.next_boundary) - 1;
    if (to < from) to = list->last_end;  // no boundary left ahead
    int result = allocation.hours_unknown
                     ? period_line(printer, day, static_cast<DayNumber>(to), "<< Hours Unknown: No Calendar Year >>")
                     : print_allocation_line(printer, day, static_cast<DayNumber>(to), allocation.rate);
    if (result == REPORT_CANCELLED) return REPORT_CANCELLED;
    from = to + 1;
  }
  return 0;
}

void print_allocation_left_out(AllocationPrinter *printer, int no_start_date) {
  if (no_start_date == 0) return;
  char line[80];
  snprintf(line, sizeof line, "<< %d Open Task%s Left Out: No Start Date >>", no_start_date,
           no_start_date == 1 ? "" : "s");
  // After the last person's lines, on that person's page; alone when the
  // report printed nothing else.
  printer->person_index = printer->previous_person;
  printer->person_name = printer->page_person;
  if (printer->lines_printed == 0) {
    report_printf(printer->out, "      %s\n", line);
    ++printer->lines_printed;
    return;
  }
  if (printer->line_number < 60) {
    report_put_char(printer->out, '\n');
    ++printer->line_number;
  }
  note_line(printer, line);
}
