#include "app/main_menu.h"

#include "app/info_commands.h"
#include "app/startup.h"
#include "config/screens/setup_commands.h"
#include "people/screens/personnel_commands.h"
#include "people/screens/resource_browser.h"
#include "reports/screens/resource_reports.h"
#include "platform/keyboard.h"
#include "reports/screens/task_reports.h"
#include "tasks/screens/edit_defaults.h"
#include "tasks/screens/folder_commands.h"
#include "tasks/screens/reindex_command.h"
#include "tasks/screens/quit_command.h"
#include "tasks/screens/task_browser.h"
#include "tasks/screens/transfer_commands.h"

namespace {

// The folder commands work on the session's open folder; a command that
// opened another folder gets its name shown on the title line.
void note_switch(int switched) {
  if (switched) show_open_folder_title(app_session());
}
void select_folder_command(int column, int row) { note_switch(select_folder(&app_session().folder, column, row)); }
void create_folder_command(int column, int row) { note_switch(create_folder(&app_session().folder, column, row)); }
void delete_folder_command(int column, int row) { note_switch(delete_folder(&app_session().folder, column, row)); }
void reindex_folder_command(int, int) { reindex_folder(&app_session().folder); }
void import_command(int, int) { import_tasks(&app_session().folder); }
void export_command(int, int) { export_tagged(&app_session().folder); }
void browse_tasks_command(int, int) { run_task_browser(&app_session().folder, app_session().today); }
void edit_defaults_command(int, int) { edit_defaults(&app_session().folder, app_session().today); }

// The task reports work on the session's open folder as of its date.
void critical_dates_command(int, int) { report_critical_dates(&app_session().folder, app_session().today); }
void hours_worked_command(int, int) { report_hours_worked(&app_session().folder, app_session().today); }
void brief_command(int, int) { report_brief(&app_session().folder, app_session().today); }
void abbreviated_command(int, int) { report_abbreviated(&app_session().folder, app_session().today); }
void full_page_command(int, int) { report_full_page(&app_session().folder, app_session().today); }
// The personnel commands work on the session's people files as of its date.
PeopleFiles people_files() {
  Session &session = app_session();
  return PeopleFiles{&session.calendar, &session.resources, session.date};
}
void allocation_command(int, int) {
  PeopleFiles people = people_files();
  allocation_report(&app_session().folder, app_session().today, &people);
}
void timeslips_command(int, int) {
  PeopleFiles people = people_files();
  timeslips_report(&app_session().folder, app_session().today, &people);
}
void resource_browse_command(int, int) {
  PeopleFiles people = people_files();
  resource_browse(&people);
}
void organization_calendar_command(int, int) {
  PeopleFiles people = people_files();
  organization_calendar(&people);
}
void calendar_purge_menu_command(int, int) {
  PeopleFiles people = people_files();
  calendar_purge_command(&people);
}
void resource_reindex_command(int, int) {
  PeopleFiles people = people_files();
  resource_reindex(&people);
}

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

const MenuItem setup_items[] = {
    {"~Disp Mode", "SETUP_DISPMODE", setup_display_format},
    {"~Sorting", "SETUP_SORTIDX", setup_sort_order},
    {"~Printer", "SETUP_PRINTER", setup_printer},
    {"~Week Start", "SETUP_WEEKSTART", setup_week_start},
    {"D~ialing Pfx", "SETUP_PHONE", setup_dialing},
    {nullptr, nullptr, nullptr},
};

const MenuItem info_items[] = {
    {"~Product Information", "MAIN_INFO", show_product_info},
    {"~Other", "OTHER", show_other_info},
    {nullptr, nullptr, nullptr},
};

// Quit has one empty item: its title alone is highlighted, and Enter or a
// second Alt-Q runs the command.
const MenuItem quit_items[] = {
    {"", "FILE_QUIT", quit_command},
    {nullptr, nullptr, nullptr},
};

}  // namespace

MenuEntry main_menu[MAIN_MENU_COUNT + 1] = {
    {7, "~Tasks", "", "                 Select, Create, Work With Task Folders", tasks_items, KEY_ALT_T, 0},
    {19, "~Personnel", "", "Users & Resources", personnel_items, KEY_ALT_P, 0},
    {34, "~Reports", "Folder", "Produce Task Reports", reports_items, KEY_ALT_R, 0},
    {47, "~Setup", "", "Tailor WORKLARK To YOUR Needs", setup_items, KEY_ALT_S, 0},
    {58, "~Info", "", "About WORKLARK And How To Use It", info_items, KEY_ALT_I, 0},
    {68, "~Quit", "", "Return to Operating System", quit_items, KEY_ALT_Q, 0},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
