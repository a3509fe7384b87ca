// The allocation report prints, person by person, the share of the
// available hours that the open tasks need in each period from today; the
// timeslips print each person's timesheet over all folders.
#include "reports/screens/resource_reports.h"

#include <algorithm>
#include <cstring>

#include "config/config_files.h"
#include "people/resources.h"
#include "reports/folder_walk.h"
#include "reports/screens/report_destination.h"
#include "reports/screens/user_folder.h"
#include "store/dates.h"
#include "store/file_names.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "ui/select_menu.h"

namespace {

const char REPORT_CANCELED[] = "Report Canceled";
const char REPORT_COMPLETE[] = "Report Complete";
const char PEOPLE_MENU[] = "~All Resources   ^mhelp1|~Tagged Resources^mhelp1";
constexpr int PEOPLE_TAGGED = 2;

bool person_chosen(const ResourceRecord *person, int choice) {
  return choice != PEOPLE_TAGGED || (person->flags & RESOURCE_TAGGED);
}

// The report's ending: the output closed (an alert when it is not whole),
// then the result.
void end_report(ReportOutput *out, bool cancelled) {
  if (finish_report_output(out) != 0) return;
  if (cancelled) show_alert(0, 10, REPORT_CANCELED);
  else show_notice(0, 10, REPORT_COMPLETE);
}

// Asks for the destination and the people; 0 after "Report Canceled".
int choose_output_and_people(ReportOutput *out, int *choice, const ReportContext *context) {
  if (!choose_report_output(out, context->directory, context->settings)) {
    show_alert(0, 10, REPORT_CANCELED);
    return 0;
  }
  *choice = choose_people();
  if (*choice > 0) return 1;
  show_alert(0, 10, REPORT_CANCELED);
  close_report_output(out);
  return 0;
}

// A report over every person and every folder: the user's folder closed,
// the folders listed, the first person read.
struct PeopleRun {
  UserFolder user;
  FolderWalk walk;
  ResourceWalk people;
  ResourceRecord person;
  int record;
};

// Puts everything back after a report that ends early.
void abandon_people_run(PeopleRun *run, ReportOutput *out) {
  close_report_output(out);
  end_folder_walk(&run->walk);
  reopen_user_folder(&run->user);
}

// The folders of `directory` listed. False, after the `no_people` alert and
// with everything put back, when nobody is listed.
bool start_people_run(PeopleRun *run, TaskFolder *folder, const char *directory, const ResourceDatabase *resources,
                      ReportOutput *out, const char *no_people) {
  close_user_folder(&run->user, folder, directory);
  list_all_folders(&run->walk, directory);
  run->record = resource_walk_first(resources, &run->people, &run->person);
  if (run->record != 0) return true;
  show_alert(0, 10, no_people);
  abandon_people_run(run, out);
  return false;
}

}  // namespace

int choose_people() {
  open_select_menu(PEOPLE_MENU, 20, 10, 1, "");
  set_window_title("Report On");
  int choice = run_select_menu();
  close_select_menu();
  return choice;
}

void allocation_report(TaskFolder *folder, const char *today, const PeopleFiles *people, const ReportContext *context) {
  ReportOutput out;
  int choice;
  if (!choose_output_and_people(&out, &choice, context)) return;
  PeopleRun run;
  const char *directory = context->directory;
  if (!start_people_run(&run, folder, directory, people->resources, &out, "No Resources Available, Report Canceled"))
    return;
  if (!confirm_printer_ready(&out, context->settings)) {
    abandon_people_run(&run, &out);
    return;
  }
  AllocationPrinter printer;
  printer.out = &out;
  memcpy(printer.today, today, sizeof printer.today);
  printer.escape_pressed = report_escape_pressed;
  IntervalList intervals;
  DayNumber now = day_number(today);
  bool cancelled = false;
  for (; run.record != 0 && !cancelled; run.record = resource_walk_next(&run.people, &run.person)) {
    if (!person_chosen(&run.person, choice)) continue;
    clear_intervals(&intervals);
    start_folder_walk(&run.walk);
    AllocationInterval entry;
    int found;
    while ((found = next_allocation(&run.walk, people->calendar, run.person.name, run.person.calendar_head, today,
                                    &entry, report_escape_pressed)) == REPORT_ENTRY_FOUND)
      add_interval(&intervals, entry);
    if (found == REPORT_CANCELLED) cancelled = true;
    ++printer.person_index;
    printer.person_name = run.person.name;
    std::sort(run.walk.missing_years.begin(), run.walk.missing_years.end());
    if (!cancelled && print_person_allocation(&printer, &intervals, now, run.walk.missing_years) == REPORT_CANCELLED)
      cancelled = true;
  }
  if (!cancelled) print_allocation_left_out(&printer, run.walk.no_start_date);
  clear_intervals(&intervals);
  if (run.walk.read_failed) report_read_failed(&out);
  end_folder_walk(&run.walk);
  // The last page is ejected on the printer; a report file gets no form feed.
  if (printer.lines_printed && !out.to_file) report_put_char(&out, '\f');
  close_window();
  reopen_user_folder(&run.user);
  end_report(&out, cancelled);
}

void timeslips_report(TaskFolder *folder, const char *today, const PeopleFiles *people, const ReportContext *context) {
  ReportOutput out;
  int choice;
  if (!choose_output_and_people(&out, &choice, context)) return;
  // The timeslips always ask the printer's status, whatever -Z says.
  if (!ask_printer_ready(&out, 1)) {
    close_report_output(&out);
    return;
  }
  PeopleRun run;
  const char *directory = context->directory;
  if (!start_people_run(&run, folder, directory, people->resources, &out, "No Resources Available, Printout Canceled"))
    return;
  open_window(28, 7, 50, 13, 1, 1);
  con_textattr(scheme_attr(4));
  con_gotoxy(3, 3);
  con_cputs("Printing Timeslips");
  con_gotoxy(6, 5);
  con_cputs("ESC to Cancel");
  console_present();
  start_escape_checks();
  Report report{};
  report.out = &out;
  report.settings = context->settings;
  report.normal_code = context->config->normal_print_code;
  report.compressed_code = context->config->compressed_print_code;
  memcpy(report.today, today, sizeof report.today);
  report.start_of_week = context->config->start_of_week;
  report.escape_pressed = report_escape_pressed;
  bool cancelled = false;
  for (; run.record != 0 && !cancelled; run.record = resource_walk_next(&run.people, &run.person)) {
    if (!person_chosen(&run.person, choice)) continue;
    memcpy(report.person, run.person.name, sizeof report.person);
    report.person[sizeof report.person - 1] = '\0';
    start_timesheet(&report);
    start_folder_walk(&run.walk);
    if (print_timesheet(&report, &run.walk) == REPORT_CANCELLED) cancelled = true;
  }
  if (run.walk.read_failed) report_read_failed(&out);
  end_folder_walk(&run.walk);
  send_printer_code(&out, report.normal_code);
  close_window();
  reopen_user_folder(&run.user);
  end_report(&out, cancelled);
}
