// The one output channel of every printed report: a report file NAME.PRT in
// the data directory, or the printer (a spooler job, submitted whole when
// the output closes). All report text passes through report_put_char or
// report_put_text, which apply the carriage-return rule. A report file
// collects its bytes and writes them in blocks of REPORT_BLOCK_SIZE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config_files.h"
#include "platform/printer.h"
#include "store/text_helpers.h"

// What the report printers and walks return beside 0: the user cancelled
// with Esc (the key's own code), or the walk found another entry.
constexpr int REPORT_CANCELLED = 27;
constexpr int REPORT_ENTRY_FOUND = 98;

// Options of the command line that shape report bytes.
struct ReportSettings {
  int carriage_returns;  // 1: a line feed is sent as CR LF (0 with -Q)
  int printer_test;      // 1: ask whether the printer is ready (0 with -Z)
  char underline_char;   // replaces "-" in heading underlines: 196, or '-' with -X
  std::string systems_label = DEFAULT_SYSTEMS_LABEL;  // names the systems field (-S)
};

// What a report takes from the run: the command-line settings, the print
// codes and start of week of the configuration, and the data directory (its
// report files, memos and folders).
struct ReportContext {
  const ReportSettings *settings;
  const ConfigRecord *config;
  const char *directory;
};

struct ReportOutput {
  int to_file;         // 1: a report file, 0: the printer
  int fd;              // the report file, -1 when none
  PrintJob job;        // the printer's bytes
  std::string block;   // report file bytes not written yet
  int carriage_returns;
  int failed;          // a write failed: the report is not whole
  int read_failed;     // a record the report needed could not be read
  PrintResult printed;       // what the spooler did with the job
  std::string print_reason;  // the spooler's own words when it refused
};

// One write per 64 KiB: large enough that the system calls cost nothing
// beside the bytes, small enough that a full disk is met early.
constexpr size_t REPORT_BLOCK_SIZE = 64 * 1024;

constexpr int REPORT_PRINTF_SIZE = 264;

// Opens NAME.PRT in `directory` (created or emptied) as the destination.
// 0, or -1 when it cannot be created (nothing is open then).
int open_report_file(ReportOutput *out, const char *directory, const char *name, const ReportSettings *settings);
// Makes the printer the destination (an empty job).
void open_report_printer(ReportOutput *out, const ReportSettings *settings);
// Sends one byte, with a carriage return before a line feed when the rule
// is on. A failed block write marks the output failed; later bytes are
// dropped.
void report_put_char(ReportOutput *out, unsigned char c);
void report_put_text(ReportOutput *out, const char *text);
// Sends `count` bytes under the same rule.
void report_put_bytes(ReportOutput *out, const char *bytes, size_t count);
// Marks the report as stopped short by a record that could not be read.
void report_read_failed(ReportOutput *out);
void report_printf(ReportOutput *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Printer control codes go to the printer only while the report does; a
// report file never holds them.
void send_printer_code(ReportOutput *out, const char *code);
// Closes the destination: the last block is written, the file synced and
// closed; the printer job is submitted unless the report is not whole (a
// read failed). 0 when every byte reached its destination, -1 otherwise.
int close_report_output(ReportOutput *out);
