// Tasks / View: the task browser, the program's main working screen. It
// lists the open folder's tasks fifteen lines at a time in the current sort
// order and format, and acts on the highlighted task or on the tagged ones.
#pragma once
#include "config/config_files.h"
#include "reports/report_output.h"
#include "store/text_helpers.h"
#include "tasks/sort_index.h"
#include "ui/dialer.h"

// The browser's "Report Format" menu: Critical Dates, Hours Worked, Brief
// Desc., Abbreviated and Full Page Work Orders, in that order. The reports'
// screens sit above the browser's, so the program hands them in (null: none,
// the menu then says "Report Canceled").
constexpr int BROWSER_REPORT_COUNT = 5;
using BrowserReport = void (*)(TaskFolder *folder, const char *today, const ReportContext *context);

struct TaskFormPeople;

// The browser's state while it runs (the sort order and the format live in
// the configuration, the search string for the whole run).
struct TaskBrowser {
  TaskFolder *folder = nullptr;  // the open folder it lists
  const char *directory = "";    // the data directory: memos, reports
  const char *today = "";        // the day statuses are shown for (a stored date)
  const char *systems_label = DEFAULT_SYSTEMS_LABEL;  // names the systems field (-S)
  ConfigRecord *settings = nullptr;  // its sort order and display format are the shown ones
  const ReportSettings *report_settings = nullptr;  // the command line's, for Ctrl-P's reports
  const TaskFormPeople *people = nullptr;  // whom the form's person fields know; null: nobody
  const BrowserReport *reports = nullptr;  // the "Report Format" menu's, BROWSER_REPORT_COUNT of them
  TaskRecord current{};          // the highlighted task, record folder->current_record
  SortIndex index;
  int row = 0;  // highlighted list row 1..15, 0 when the folder is empty
  int click_row = 0, click_column = 0;
  char dial_text[51] = "";  // the highlighted task's description, for F8
  DialSource dial;          // what F8 dials while the browser runs
};

// The search string, 40 characters, kept for the whole run.
extern char search_string[41];

// Runs the browser over `folder` of `directory` (nothing when it is not open)
// until Esc or a menu bar key; statuses and new tasks take the date `today`, and the
// systems field is named `systems_label` in menus, headings and the form.
// The list takes the order and format of `settings`, and the sort and format
// keys change them there (TSK.CFG is saved only by the Setup commands).
// Ctrl-P's reports print with `report_settings` and the codes of `settings`.
// The form's person fields know `people`, Ctrl-P offers `reports` (null:
// nobody, no reports).
void run_task_browser(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                      ConfigRecord *settings, const ReportSettings *report_settings,
                      const TaskFormPeople *people = nullptr, const BrowserReport *reports = nullptr);
// Repaints the list around the highlighted task; the row it stands on (at most 11).
int repaint_list(TaskBrowser *browser);
// The "Auxiliary Keystroke Functions" window; the code of the key chosen.
int show_aux_keys();
