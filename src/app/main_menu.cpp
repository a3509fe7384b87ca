/*
 * Ties the items of the menu bar to functions of the other modules. A table row holds a label, a
 * help identifier and a command that takes (context, column, row); the context is the run's
 * Session, and each wrapper picks out of it what its function works on, such as the open folder,
 * the settings or the people files. The wrappers keep no state of their own: the functions get
 * pointers into the Session, so what one command changes there the next one finds. Commands of the
 * same signature share a small runner that builds their argument structs. The item tables come
 * together in main_menu, which start-up hands to run_menu_bar with the Session.
 */
#include "app/main_menu.h"

#include "app/info_commands.h"
#include "app/startup.h"
#include "config/screens/setup_commands.h"
#include "people/screens/personnel_commands.h"
#include "people/screens/resource_browser.h"
#include "people/screens/resource_pick.h"
#include "reports/screens/resource_reports.h"
#include "platform/keyboard.h"
#include "reports/screens/task_reports.h"
#include "tasks/screens/edit_defaults.h"
#include "tasks/screens/folder_commands.h"
#include "tasks/screens/reindex_command.h"
#include "tasks/screens/quit_command.h"
#include "tasks/screens/task_browser.h"
#include "tasks/screens/task_form.h"
#include "tasks/screens/transfer_commands.h"

namespace {

// Every command gets the run's Session as its context.
Session &session_of(void *context) { return *static_cast<Session *>(context); }

// The folder commands work on the session's open folder; a command that
// opened another folder gets its name shown on the title line.
void note_switch(const Session &session, int switched) {
  // Zero leaves the title line as it is. The name is read from session.folder, so this must come
  // after the folder command has done its work.
  if (switched) show_open_folder_title(session);
}
void select_folder_command(void *context, int column, int row) {
  Session &session = session_of(context);
  // The inner call finishes before note_switch begins, and the session goes in by reference, so
  // the title shows the folder as the command left it.
  note_switch(session, select_folder(&session.folder, session.directory, column, row));
}
void create_folder_command(void *context, int column, int row) {
  Session &session = session_of(context);
  // Creating gets the settings as well; start-up passes the same record where a new INBASKET takes
  // its folder code.
  note_switch(session, create_folder(&session.folder, session.directory, session.settings, column, row));
}
void delete_folder_command(void *context, int column, int row) {
  Session &session = session_of(context);
  note_switch(session, delete_folder(&session.folder, session.directory, column, row));
}
// Does not go through note_switch, so the title line is not redrawn here.
void reindex_folder_command(void *context, int, int) {
  Session &session = session_of(context);
  reindex_folder(&session.folder, session.directory);
}
void import_command(void *context, int, int) {
  Session &session = session_of(context);
  import_tasks(&session.folder, session.directory);
}
void export_command(void *context, int, int) {
  Session &session = session_of(context);
  export_tagged(&session.folder, session.directory);
}
// The task form's person fields know the session's people, picked from with
// the personnel's pick list.
TaskFormPeople task_form_people(Session &session) { return {&session.resources, resource_pick}; }

// The browser's "Report Format" menu runs the Reports menu's task reports.
const BrowserReport BROWSER_REPORTS[BROWSER_REPORT_COUNT] = {report_critical_dates, report_hours_worked,
                                                             report_brief, report_abbreviated, report_full_page};

void browse_tasks_command(void *context, int, int) {
  Session &session = session_of(context);
  // Lives in this stack frame, so the pointer passed below is good only until the browser returns.
  TaskFormPeople people = task_form_people(session);
  run_task_browser(&session.folder, session.directory, session.today, session.systems_label, session.settings,
                   &session.report_settings, &people, BROWSER_REPORTS);
}
void edit_defaults_command(void *context, int, int) {
  Session &session = session_of(context);
  TaskFormPeople people = task_form_people(session);
  edit_defaults(&session.folder, session.directory, session.today, session.systems_label, &people);
}

// The reports print with the session's report settings and print codes.
ReportContext report_context(const Session &session) {
  // Takes the session's own pointers, so a report reads the settings as they stand when it runs.
  // The result must not outlive the session.
  return ReportContext{&session.report_settings, session.settings, session.directory};
}

// The task reports work on the session's open folder as of its date.
typedef void (*TaskReport)(TaskFolder *folder, const char *today, const ReportContext *context);
// Builds the report context anew for each run and keeps it just for the call. The report gets the
// folder itself, not a copy, and the stored MMDDYY date.
void run_task_report(void *context, TaskReport report) {
  Session &session = session_of(context);
  ReportContext reports = report_context(session);
  report(&session.folder, session.today, &reports);
}
// A table row can name a function but not pass it an extra argument, so each report has a wrapper
// that supplies its own function to the runner.
void critical_dates_command(void *context, int, int) { run_task_report(context, report_critical_dates); }
void hours_worked_command(void *context, int, int) { run_task_report(context, report_hours_worked); }
void brief_command(void *context, int, int) { run_task_report(context, report_brief); }
void abbreviated_command(void *context, int, int) { run_task_report(context, report_abbreviated); }
void full_page_command(void *context, int, int) { run_task_report(context, report_full_page); }

// The personnel commands work on the session's people files as of its date.
PeopleFiles people_files(Session &session) {
  // Hands out the calendar and the resource database by address, hence the non-const Session. The
  // date here is the ClockDate taken at start-up, while the task reports get the text form in
  // session.today.
  return PeopleFiles{session.directory, &session.calendar, &session.resources, session.date};
}
// Needs the open folder and the people files together, so it fits neither run_task_report nor
// run_people_command and builds both structs itself.
void allocation_command(void *context, int, int) {
  Session &session = session_of(context);
  PeopleFiles people = people_files(session);
  ReportContext reports = report_context(session);
  allocation_report(&session.folder, session.today, &people, &reports);
}
void timeslips_command(void *context, int, int) {
  Session &session = session_of(context);
  PeopleFiles people = people_files(session);
  ReportContext reports = report_context(session);
  timeslips_report(&session.folder, session.today, &people, &reports);
}
typedef void (*PeopleCommand)(const PeopleFiles *people);
// For commands that work on the people files alone; the open task folder is not passed to them.
void run_people_command(void *context, PeopleCommand command) {
  PeopleFiles people = people_files(session_of(context));
  command(&people);
}
void resource_browse_command(void *context, int, int) { run_people_command(context, resource_browse); }
void organization_calendar_command(void *context, int, int) { run_people_command(context, organization_calendar); }
void calendar_purge_menu_command(void *context, int, int) { run_people_command(context, calendar_purge_command); }
void resource_reindex_command(void *context, int, int) { run_people_command(context, resource_reindex); }

// The Setup commands change the session's settings.
void display_format_command(void *context, int, int) {
  // Called directly because it takes the systems label as a third argument, which SetupCommand has
  // no place for. The same holds for the sort order.
  Session &session = session_of(context);
  setup_display_format(session.directory, session.settings, session.systems_label);
}
void sort_order_command(void *context, int, int) {
  Session &session = session_of(context);
  setup_sort_order(session.directory, session.settings, session.systems_label);
}
typedef void (*SetupCommand)(const char *directory, ConfigRecord *settings);
// session.settings points at the session's one configuration record, so a change is there for the
// next command without being loaded again.
void run_setup_command(void *context, SetupCommand command) {
  Session &session = session_of(context);
  command(session.directory, session.settings);
}
void printer_command(void *context, int, int) { run_setup_command(context, setup_printer); }
void week_start_command(void *context, int, int) { run_setup_command(context, setup_week_start); }
// The dialer was given the addresses of the prefix fields in this same record at start-up, so
// prefixes changed here count from the next dial.
void dialing_command(void *context, int, int) { run_setup_command(context, setup_dialing); }
// The Info and Quit commands need nothing of the session.
void product_info_command(void *, int column, int row) { show_product_info(column, row); }
void other_info_command(void *, int column, int row) { show_other_info(column, row); }
// The folder and the resource database are closed by start-up code once run_menu_bar returns, so
// no session is needed here.
void quit_menu_command(void *, int column, int row) { quit_command(column, row); }

// The tilde stands before an item's letter, and letters differ within a menu: Defaults has D, so
// Delete uses e, and Export then uses x. The row of nulls ends the list, since main_menu holds
// only a pointer to it and no count.
const MenuItem tasks_items[] = {
    {"~Select", "PICK_SELECT", select_folder_command},
    {"~Create", "FILE_CREATE", create_folder_command},
    {"~View", "MAIN_BROWSE", browse_tasks_command},
    {"~Defaults", "MAIN_DEFAULT", edit_defaults_command},
    {"D~elete", "FILE_DELETE", delete_folder_command},
    {"~Import", "FILE_IMPORT", import_command},
    {"E~xport", "FILE_EXPORT", export_command},
    {"~Re-Index", "FILE_INDEX", reindex_folder_command},
    {nullptr, nullptr, nullptr},
};

const MenuItem personnel_items[] = {
    {"~View", "RESOURCE_BROWSE", resource_browse_command},
    {"~Co. Calendar", "CO_CALENDAR", organization_calendar_command},
    {"Calendar ~Purge", "CALENDAR_PURGE", calendar_purge_menu_command},
    {"~Re-Index", "RES_INDEX", resource_reindex_command},
    {nullptr, nullptr, nullptr},
};

// The separator line between the task reports and the personnel reports.
const char REPORTS_SEPARATOR[] = "\xC4\xC4\xC4\xC4\xC4" "System" "\xC4\xC4\xC4\xC4\xC4";
// The separator has a label but no command, so a null command alone does not mean the end of the
// list; the end row has a null label too. At 5 + 6 + 5 = 16 characters the separator is as wide as
// the longest item, " Res. Allocation" without its tilde.
const MenuItem reports_items[] = {
    {" ~Critical Dates", "RPT_BRIEF1", critical_dates_command},
    {" ~Hours Worked", "RPT_BRIEF2", hours_worked_command},
    {" ~Brief Desc.", "RPT_BRIEF3", brief_command},
    {" ~Abbreviated", "RPT_ABB", abbreviated_command},
    {" ~Full Page", "RPT_FULLPAGE", full_page_command},
    {REPORTS_SEPARATOR, "xxx", nullptr},
    {" ~Timeslips", "RPT_TIMESLIPS", timeslips_command},
    {" ~Res. Allocation", "RPT_ALLOCATION", allocation_command},
    {nullptr, nullptr, nullptr},
};

// D belongs to Disp Mode, so Dialing Pfx uses i.
const MenuItem setup_items[] = {
    {"~Disp Mode", "SETUP_DISPMODE", display_format_command},
    {"~Sorting", "SETUP_SORTIDX", sort_order_command},
    {"~Printer", "SETUP_PRINTER", printer_command},
    {"~Week Start", "SETUP_WEEKSTART", week_start_command},
    {"D~ialing Pfx", "SETUP_PHONE", dialing_command},
    {nullptr, nullptr, nullptr},
};

const MenuItem info_items[] = {
    {"~Product Information", "MAIN_INFO", product_info_command},
    {"~Other", "OTHER", other_info_command},
    {nullptr, nullptr, nullptr},
};

// Quit has one empty item: its title alone is highlighted, and Enter or a
// second Alt-Q runs the command.
const MenuItem quit_items[] = {
    {"", "FILE_QUIT", quit_menu_command},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Each row starts with the title's column: Tasks fills 7 to 11 and Personnel begins at 19, so a
// longer title has to fit before its neighbour. The Alt key must match the letter after the tilde.
// Another menu needs a larger MAIN_MENU_COUNT, or the extra row does not compile.
MenuEntry main_menu[MAIN_MENU_COUNT + 1] = {
    {7, "~Tasks", "", "                 Select, Create, Work With Task Folders", tasks_items, KEY_ALT_T, 0},
    {19, "~Personnel", "", "Users & Resources", personnel_items, KEY_ALT_P, 0},
    {34, "~Reports", "Folder", "Produce Task Reports", reports_items, KEY_ALT_R, 0},
    {47, "~Setup", "", "Tailor WORKLARK To YOUR Needs", setup_items, KEY_ALT_S, 0},
    {58, "~Info", "", "About WORKLARK And How To Use It", info_items, KEY_ALT_I, 0},
    {68, "~Quit", "", "Return to Operating System", quit_items, KEY_ALT_Q, 0},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
