// Where a report goes: the "Report File" form (a name makes NAME.PRT in the
// data directory, a blank name the printer), the printer-ready question and
// the "Printing Report" window.
#pragma once
#include "config/config_files.h"
#include "reports/report_output.h"

// Shows the form and opens the destination. 1 to go on, 0 when cancelled
// or the file cannot be created.
int choose_report_output(ReportOutput *out, const char *directory, const ReportSettings *settings);
// For the printer: asks "Is Printer Ready and On-Line" and, with
// check_status, whether it is selected. 1 to go on (always for a file), 0
// after the alert saying why not.
int ask_printer_ready(const ReportOutput *out, int check_status);
// ask_printer_ready with the -Z setting, then
// opens the "Printing Report" window (the caller closes it). 1 or 0.
int confirm_printer_ready(const ReportOutput *out, const ReportSettings *settings);
// Closes the destination; 0, or -1 after an alert saying the report is not
// whole (a file that could not be written, a print job refused).
int finish_report_output(ReportOutput *out);
// 1 when ESC was pressed (other keys are read and dropped). The keyboard
// is looked at every few milliseconds, not at every call.
int report_escape_pressed();
// The next report_escape_pressed looks at the keyboard (a report starts).
void start_escape_checks();
