// The destination of a report and the waiting window, shared by the task
// reports, the timesheets and the resource reports.
#include "reports/screens/report_destination.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "platform/console.h"
#include "ui/form.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/name_entry.h"
#include "ui/key_help.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

ReportSettings settings = {1, 1, static_cast<char>(0xC4)};

char output_name[9];

// A blank name is the printer; any other must be a file name (else a
// notice says why and the form stays open).
int check_output_name() {
  char name[sizeof output_name];
  copy_bounded(name, output_name, sizeof name);
  trim_right(name);
  return name[0] == '\0' || accept_file_name(name);
}

FormField output_fields[] = {
    {3, 3, 1, output_name, "Name of Output File (Without Ext): [________]", "redirect1", nullptr, nullptr,
     nullptr, nullptr, -1, -1, FIELD_STAY, FIELD_STAY, nullptr, 0},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};
FormScreen output_form = {12, 61, 10, 14, "Report File (F1 for help)", 2, 0, nullptr, check_output_name, output_fields,
                          nullptr, nullptr};

}  // namespace

void set_report_settings(const ReportSettings &chosen) { settings = chosen; }
const ReportSettings *report_settings() { return &settings; }

int choose_report_output(ReportOutput *out, const char *directory) {
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&output_form, 1);
  set_key_help(saved_key_help);
  if (key == KEY_ESC) return 0;
  if (output_name[0] == ' ' || output_name[0] == '\0') {
    open_report_printer(out, &settings);
    return 1;
  }
  char name[sizeof output_name];
  copy_bounded(name, output_name, sizeof name);
  trim_right(name);
  return open_report_file(out, directory, name, &settings) == 0 ? 1 : 0;
}

int ask_printer_ready(const ReportOutput *out, int check_status) {
  if (out->to_file) return 1;
  if (!ask_yes_no(0, 10, "Is Printer Ready and On-Line")) {
    show_alert(0, 10, "Report Aborted");
    return 0;
  }
  if (check_status && !printer_selected()) {
    show_alert(0, 10, "Printer Not Ready - Report Aborted");
    return 0;
  }
  return 1;
}

int confirm_printer_ready(const ReportOutput *out) {
  if (!ask_printer_ready(out, settings.printer_test)) return 0;
  open_window(30, 7, 48, 13, 1, 1);
  con_gotoxy(3, 3);
  con_cputs("Printing Report");
  con_gotoxy(4, 5);
  con_cputs("ESC to Cancel");
  console_present();
  start_escape_checks();
  return 1;
}

int finish_report_output(ReportOutput *out) {
  bool to_file = out->to_file;
  if (close_report_output(out) == 0) return 0;
  show_alert(0, 10, to_file ? "Disk Write Error - Report File Incomplete" : "Printer Error - Report Not Printed");
  return -1;
}

// Looking at the keyboard costs a system call, and a report asks once a
// line: the keyboard is looked at once ESCAPE_LOOK_MS have passed, or after
// ESCAPE_LOOK_CALLS questions when the clock stands still (a virtual clock),
// and always on the first question of a report.
namespace {
constexpr long long ESCAPE_LOOK_MS = 20;
constexpr int ESCAPE_LOOK_CALLS = 256;
long long last_look_ms = 0;
int calls_since_look = -1;  // -1: look at the next question
}  // namespace

void start_escape_checks() { calls_since_look = -1; }

int report_escape_pressed() {
  long long now = clock_monotonic_ms();
  if (calls_since_look >= 0 && calls_since_look < ESCAPE_LOOK_CALLS && now - last_look_ms < ESCAPE_LOOK_MS &&
      now >= last_look_ms) {
    ++calls_since_look;
    return 0;
  }
  calls_since_look = 0;
  last_look_ms = now;
  if (!keyboard_key_waiting()) return 0;
  return read_key() == KEY_ESC;
}
