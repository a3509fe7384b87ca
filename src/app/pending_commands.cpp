#include "app/pending_commands.h"

#include <cstdio>

#include "ui/messages.h"

static void not_available(const char *what) { show_not_available(what); }

void pending_import_command(int, int) { not_available("Import"); }
void pending_export_command(int, int) { not_available("Export"); }
void pending_reindex_folder(int, int) { not_available("Folder Re-Index"); }

void pending_resource_browse(int, int) { not_available("View Personnel"); }
void pending_organization_calendar(int, int) { not_available("Company Calendar"); }
void pending_calendar_purge_command(int, int) { not_available("Calendar Purge"); }
void pending_resource_reindex(int, int) { not_available("Personnel Re-Index"); }

void pending_report_critical_dates(int, int) { not_available("Critical Dates Report"); }
void pending_report_hours_worked(int, int) { not_available("Hours Worked Report"); }
void pending_report_brief(int, int) { not_available("Brief Description Report"); }
void pending_report_abbreviated(int, int) { not_available("Abbreviated Report"); }
void pending_report_full_page(int, int) { not_available("Full Page Report"); }
void pending_timeslips_report(int, int) { not_available("Timeslips Report"); }
void pending_allocation_report(int, int) { not_available("Resource Allocation Report"); }

void pending_setup_display_format(int, int) { not_available("Display Mode Setup"); }
void pending_setup_sort_order(int, int) { not_available("Sorting Setup"); }
void pending_setup_printer(int, int) { not_available("Printer Setup"); }
void pending_setup_week_start(int, int) { not_available("Week Start Setup"); }
void pending_setup_dialing(int, int) { not_available("Dialing Prefix Setup"); }

// Every stand-in above, for is_pending_command.
static void (*const PENDING_COMMANDS[])(int, int) = {
    pending_import_command,
    pending_export_command,
    pending_reindex_folder,
    pending_resource_browse,
    pending_organization_calendar,
    pending_calendar_purge_command,
    pending_resource_reindex,
    pending_report_critical_dates,
    pending_report_hours_worked,
    pending_report_brief,
    pending_report_abbreviated,
    pending_report_full_page,
    pending_timeslips_report,
    pending_allocation_report,
    pending_setup_display_format,
    pending_setup_sort_order,
    pending_setup_printer,
    pending_setup_week_start,
    pending_setup_dialing,
};

int is_pending_command(void (*command)(int, int)) {
  for (auto pending : PENDING_COMMANDS)
    if (pending == command) return 1;
  return 0;
}

void pending_help_viewer(const char *) { show_notice(0, 10, "Help~Help Is Not Available In This Version Yet"); }

void pending_help_topic(const char *, const char *) {
  show_notice(0, 10, "Product Information~The Help Viewer Is Not Available In This Version Yet");
}
