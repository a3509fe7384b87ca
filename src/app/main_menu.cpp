#include "app/main_menu.h"

#include "app/info_commands.h"
#include "app/pending_commands.h"
#include "app/startup.h"
#include "platform/keyboard.h"
#include "tasks/screens/folder_commands.h"
#include "tasks/screens/quit_command.h"

namespace {

// The folder commands work on the session's open folder; a command that
// opened another folder gets its name shown on the title line.
void note_switch(int switched) {
  if (switched) show_open_folder_title(app_session());
}
void select_folder_command(int column, int row) { note_switch(select_folder(&app_session().folder, column, row)); }
void create_folder_command(int column, int row) { note_switch(create_folder(&app_session().folder, column, row)); }
void delete_folder_command(int column, int row) { note_switch(delete_folder(&app_session().folder, column, row)); }

const char *const tasks_items[] = {"~Select", "~Create", "~View", "~Defaults", "D~elete",
                                   "~Import", "E~xport", "~Re-Index", nullptr};
const char *const tasks_help[] = {"PICK_SELECT", "FILE_CREATE", "MAIN_BROWSE", "MAIN_DEFAULT",
                                  "FILE_DELETE", "FILE_IMPORT", "FILE_EXPORT", "FILE_INDEX"};
const MenuCommand tasks_commands[] = {
    select_folder_command, create_folder_command, pending_run_task_browser, pending_edit_defaults,
    delete_folder_command, pending_import_command, pending_export_command, pending_reindex_folder};

const char *const personnel_items[] = {"~View", "~Co. Calendar", "Calendar ~Purge", "~Re-Index", nullptr};
const char *const personnel_help[] = {"RESOURCE_BROWSE", "CO_CALENDAR", "CALENDAR_PURGE", "RES_INDEX"};
const MenuCommand personnel_commands[] = {pending_resource_browse, pending_organization_calendar,
                                          pending_calendar_purge_command, pending_resource_reindex};

// The separator line between the task reports and the personnel reports.
const char REPORTS_SEPARATOR[] = "\xC4\xC4\xC4\xC4\xC4" "System" "\xC4\xC4\xC4\xC4\xC4";
const char *const reports_items[] = {" ~Critical Dates", " ~Hours Worked", " ~Brief Desc.",
                                     " ~Abbreviated",    " ~Full Page",    REPORTS_SEPARATOR,
                                     " ~Timeslips",      " ~Res. Allocation", nullptr};
const char *const reports_help[] = {"RPT_BRIEF1", "RPT_BRIEF2",    "RPT_BRIEF3",    "RPT_ABB",
                                    "RPT_FULLPAGE", "xxx",         "RPT_TIMESLIPS", "RPT_ALLOCATION"};
const MenuCommand reports_commands[] = {
    pending_report_critical_dates, pending_report_hours_worked, pending_report_brief,
    pending_report_abbreviated,    pending_report_full_page,    nullptr,
    pending_timeslips_report,      pending_allocation_report};

const char *const setup_items[] = {"~Disp Mode", "~Sorting", "~Printer", "~Week Start", "D~ialing Pfx", nullptr};
const char *const setup_help[] = {"SETUP_DISPMODE", "SETUP_SORTIDX", "SETUP_PRINTER", "SETUP_WEEKSTART",
                                  "SETUP_PHONE"};
const MenuCommand setup_commands[] = {pending_setup_display_format, pending_setup_sort_order,
                                      pending_setup_printer, pending_setup_week_start, pending_setup_dialing};

const char *const info_items[] = {"~Product Information", "~Other", nullptr};
const char *const info_help[] = {"MAIN_INFO", "OTHER"};
const MenuCommand info_commands[] = {show_product_info, show_other_info};

// Quit has one empty item: its title alone is highlighted, and Enter or a
// second Alt-Q runs the command.
const char *const quit_items[] = {"", nullptr};
const char *const quit_help[] = {"FILE_QUIT"};
const MenuCommand quit_commands[] = {quit_command};

}  // namespace

MenuEntry main_menu[MAIN_MENU_COUNT + 1] = {
    {7, "~Tasks", "", "                 Select, Create, Work With Task Folders", tasks_items, tasks_help, "",
     tasks_commands, KEY_ALT_T, 0},
    {19, "~Personnel", "", "Users & Resources", personnel_items, personnel_help, "", personnel_commands,
     KEY_ALT_P, 0},
    {34, "~Reports", "Folder", "Produce Task Reports", reports_items, reports_help, "", reports_commands,
     KEY_ALT_R, 0},
    {47, "~Setup", "", "Tailor WORKLARK To YOUR Needs", setup_items, setup_help, "", setup_commands, KEY_ALT_S,
     0},
    {58, "~Info", "", "About WORKLARK And How To Use It", info_items, info_help, "", info_commands, KEY_ALT_I,
     0},
    {68, "~Quit", "", "Return to Operating System", quit_items, quit_help, "", quit_commands, KEY_ALT_Q, 0},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
