// The destination of a report and the waiting window, shared by the task
// reports, the timesheets and the resource reports.
#include "reports/screens/report_destination.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "ui/form.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/name_entry.h"
#include "ui/key_help.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

const char NO_SPOOLER_ABORTED[] = "No Print Spooler (lp) Found - Report Aborted";
const char NO_SPOOLER_FOUND[] = "Printer Error - No Print Spooler (lp) Found";
const char PRINTER_NOT_PRINTED[] = "Printer Error - Report Not Printed";
const char PRINTER_ERROR_PREFIX[] = "Printer Error - ";
const char READ_ERROR_INCOMPLETE[] = "Disk Read Error - Report Incomplete";
const char READ_ERROR_NOT_PRINTED[] = "Disk Read Error - Report Not Printed";
// An alert is the text and six columns of frame on an 80-column screen.
constexpr size_t ALERT_TEXT_MAX = 72;

char output_name[9];

// A blank name is the printer; any other must be a file name (else a
// notice says why and the form stays open).
int check_output_name(void *) {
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

// A report file that cannot be made: the reason, before the caller's
// "Report Canceled".
void say_why_not_created(const char *name) {
  const char *format = "Cannot Create Report File %s.PRT";
  if (file_last_failure() == OPEN_FAILED_LINK) format = "Report File %s.PRT Is A Symbolic Link - Refused";
  else if (file_last_failure() == OPEN_FAILED_HELD) format = "Report File %s.PRT Is In Use By Another Copy";
  char text[80];
  snprintf(text, sizeof text, format, name);
  show_alert(0, 10, text);
}

}  // namespace

int choose_report_output(ReportOutput *out, const char *directory, const ReportSettings *settings) {
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&output_form, 1);
  set_key_help(saved_key_help);
  if (key == KEY_ESC) return 0;
  if (output_name[0] == ' ' || output_name[0] == '\0') {
    open_report_printer(out, settings);
    return 1;
  }
  char name[sizeof output_name];
  copy_bounded(name, output_name, sizeof name);
  trim_right(name);
  if (open_report_file(out, directory, name, settings) == 0) return 1;
  say_why_not_created(name);
  return 0;
}

int ask_printer_ready(const ReportOutput *out, int check_status) {
  if (out->to_file) return 1;
  if (!ask_yes_no(0, 10, "Is Printer Ready and On-Line")) {
    show_alert(0, 10, "Report Aborted");
    return 0;
  }
  if (check_status && !printer_selected()) {
    show_alert(0, 10, NO_SPOOLER_ABORTED);
    return 0;
  }
  return 1;
}

int confirm_printer_ready(const ReportOutput *out, const ReportSettings *settings) {
  if (!ask_printer_ready(out, settings->printer_test)) return 0;
  open_window(30, 7, 48, 13, 1, 1);
  con_gotoxy(3, 3);
  con_cputs("Printing Report");
  con_gotoxy(4, 5);
  con_cputs("ESC to Cancel");
  console_present();
  start_escape_checks();
  return 1;
}

// "Printer Error - " and the spooler's reason with each word capitalised,
// as the program's messages are written, cut to fit an alert.
static std::string printer_error(const ReportOutput *out) {
  if (out->printed == PRINT_NO_SPOOLER) return NO_SPOOLER_FOUND;
  if (out->printed != PRINT_REFUSED || out->print_reason.empty()) return PRINTER_NOT_PRINTED;
  std::string text = std::string(PRINTER_ERROR_PREFIX) + out->print_reason;
  for (size_t i = sizeof PRINTER_ERROR_PREFIX - 1; i < text.size(); ++i)
    if (text[i - 1] == ' ' && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  if (text.size() > ALERT_TEXT_MAX) text.resize(ALERT_TEXT_MAX);
  return text;
}

int finish_report_output(ReportOutput *out) {
  bool to_file = out->to_file;
  if (close_report_output(out) == 0) return 0;
  if (out->read_failed) show_alert(0, 10, to_file ? READ_ERROR_INCOMPLETE : READ_ERROR_NOT_PRINTED);
  else if (to_file) show_alert(0, 10, "Disk Write Error - Report File Incomplete");
  else show_alert(0, 10, printer_error(out).c_str());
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
