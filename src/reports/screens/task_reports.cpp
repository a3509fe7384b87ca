// Each report asks for its destination, a sort order and a selection, walks
// the open folder along that order and prints the selected tasks. The list
// reports end with a summary; a report whose bytes did not all reach their
// destination says so instead of "Report Complete".
#include "reports/screens/task_reports.h"

#include <cstring>

#include "reports/folder_snapshot.h"
#include "reports/report_pages.h"
#include "reports/screens/report_destination.h"
#include "store/file_names.h"
#include "tasks/sort_orders.h"
#include "tasks/task_folder.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "ui/select_menu.h"

namespace {

const char REPORT_CANCELED[] = "Report Canceled";
const char REPORT_COMPLETE[] = "Report Complete";
const char DATABASE_EMPTY[] = "Database Empty";
const char SELECTION_MENU[] = "~All   ^tthelp1|~Late  ^tthelp1|~Open  ^tthelp1|~Closed^tthelp1|~Tagged^tthelp1";

void start_report(Report *report, ReportOutput *out, int format, const TaskFolder *folder, const char *today,
                  const ReportContext *context) {
  memset(report, 0, sizeof *report);
  report->out = out;
  report->settings = context->settings;
  report->directory = context->directory;
  report->normal_code = context->config->normal_print_code;
  report->compressed_code = context->config->compressed_print_code;
  memcpy(report->today, today, sizeof report->today);
  size_t length = strcspn(folder->name, ".");
  if (length >= sizeof report->folder_name) length = sizeof report->folder_name - 1;
  memcpy(report->folder_name, folder->name, length);
  report->folder_name[length] = '\0';
  report->format = format;
  report->first_task = 1;
  report->escape_pressed = report_escape_pressed;
  start_report_pages(report);
}

// Sort order and selection; 0 when either menu was left with Esc.
int choose_order_and_selection(Report *report) {
  std::string menu = sort_menu_text(report->settings->systems_label.c_str());
  int order = choose_from_menu(menu.c_str(), 30, 8, 1, SORT_MENU_TITLE);
  if (order <= 0) return 0;
  int selection = choose_from_menu(SELECTION_MENU, 32, 10, 1, "Select");
  if (selection <= 0) return 0;
  report->sort_order = order - 1;
  report->selection = selection;
  return 1;
}

// The first task of the report's order, 0 when the list is empty, -1 when
// the header cannot be read.
int first_record(TaskFolder *folder, const Report *report) {
  TaskRecord header;
  if (read_task(folder, 0, &header) < 0) return -1;
  return header.next_link[report->sort_order];
}

// The print step of each report; `folder` names the memo files.
typedef void (*PrintTask)(TaskFolder *folder, Report *report, const TaskRecord *task);

// Walks the report's order from `record`, printing each selected task,
// until the end of the list, a cancel or a task that cannot be read.
void walk_selected(TaskFolder *folder, Report *report, int record, PrintTask print) {
  FolderSnapshot snapshot;
  take_folder_snapshot(folder, &snapshot);
  size_t steps = snapshot.records.size();
  while (record > 0 && !report->cancelled && steps-- > 0) {
    const TaskRecord *task = snapshot_task(&snapshot, record);
    if (!task) {
      report_read_failed(report->out);
      break;
    }
    if (task_selected(task, report->selection, report->today)) print(folder, report, task);
    record = task->next_link[report->sort_order];
  }
}

void print_listed(TaskFolder *, Report *report, const TaskRecord *task) { print_list_task(report, task); }

void print_abbreviated(TaskFolder *, Report *report, const TaskRecord *task) { print_task_block(report, task, 1); }

void print_full_page(TaskFolder *folder, Report *report, const TaskRecord *task) {
  const char *memo_name = task_memo_name(folder, task);
  bool listed = !report->memo_files || data_file_listed(report->memo_files, memo_name);
  print_work_order(report, task, report->directory, listed ? memo_name : nullptr);
}

// The list reports (one line per task, a summary) and the block reports
// differ in how they print a task and in how they say "cancelled" and
// "empty".
struct TaskReportKind {
  int format;
  PrintTask print;
  bool list;
};

const TaskReportKind CRITICAL_DATES = {REPORT_CRITICAL_DATES, print_listed, true};
const TaskReportKind HOURS_WORKED = {REPORT_HOURS_WORKED, print_listed, true};
const TaskReportKind BRIEF = {REPORT_BRIEF, print_listed, true};
const TaskReportKind ABBREVIATED = {REPORT_ABBREVIATED, print_abbreviated, false};
const TaskReportKind FULL_PAGE = {REPORT_FULL_PAGE, print_full_page, false};

// Closes the output; a report that did not reach its destination whole
// gets the failure alert in place of `result`.
void end_report(ReportOutput *out, const char *result) {
  if (finish_report_output(out) != 0) return;
  if (result) show_notice(0, 10, result);
}

void run_task_report(TaskFolder *folder, const char *today, const ReportContext *context, const TaskReportKind &kind) {
  ReportOutput out;
  if (!choose_report_output(&out, context->directory, context->settings)) {
    if (kind.list) show_alert(0, 10, REPORT_CANCELED);
    return;
  }
  Report report;
  start_report(&report, &out, kind.format, folder, today, context);
  ListedDataFiles memo_files(context->directory, MEMO_EXTENSION);
  report.memo_files = &memo_files;
  const char *result = REPORT_CANCELED;
  if (choose_order_and_selection(&report)) {
    start_report_pages(&report);
    int record = first_record(folder, &report);
    if (record < 0) {
      report_read_failed(&out);
    } else if (record == 0) {
      // The list reports say so in their notice; the block reports alert
      // first and then call the (empty) report complete.
      if (!kind.list) show_alert(0, 10, DATABASE_EMPTY);
      result = kind.list ? DATABASE_EMPTY : REPORT_COMPLETE;
    } else if (!confirm_printer_ready(&out, context->settings)) {
      result = nullptr;
    } else {
      walk_selected(folder, &report, record, kind.print);
      close_window();
      if (kind.list) print_report_summary(&report);
      form_feed(&report);
      result = REPORT_COMPLETE;
    }
  }
  end_report(&out, result);
}

}  // namespace

void report_critical_dates(TaskFolder *folder, const char *today, const ReportContext *context) {
  run_task_report(folder, today, context, CRITICAL_DATES);
}
void report_hours_worked(TaskFolder *folder, const char *today, const ReportContext *context) {
  run_task_report(folder, today, context, HOURS_WORKED);
}
void report_brief(TaskFolder *folder, const char *today, const ReportContext *context) {
  run_task_report(folder, today, context, BRIEF);
}
void report_abbreviated(TaskFolder *folder, const char *today, const ReportContext *context) {
  run_task_report(folder, today, context, ABBREVIATED);
}
void report_full_page(TaskFolder *folder, const char *today, const ReportContext *context) {
  run_task_report(folder, today, context, FULL_PAGE);
}
