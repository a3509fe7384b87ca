// The printer: the system's print spooler stands in for the PC printer
// port. The bytes of one report collect in a job and go to `lp` (found on
// PATH, started without a shell) when the job is submitted, so a report
// prints whole or not at all and never interleaves with another program's.
#pragma once
#include <string>

struct PrintJob {
  std::string bytes;  // exactly what the printer will receive
  bool raw;           // ask the spooler to pass the bytes untouched
};

enum PrintResult {
  PRINT_DONE = 0,        // `lp` took the job (exit status 0)
  PRINT_NO_SPOOLER = 1,  // no `lp` on PATH, or it could not be started
  PRINT_REFUSED = 2,     // `lp` ended with a failure; its reason is kept
  PRINT_FAILED = 3,      // the job could not be handed over (pipe, write)
};

// 1 when the printer is "selected": an `lp` program can be found on PATH.
int printer_selected();
// Hands the job to `lp` and waits for it to take the bytes. Nothing the
// spooler prints reaches the terminal: its standard output is discarded and
// the first line of its error output, without the "lp: " and "Error - "
// that start it, goes to *reason (empty when it said nothing).
PrintResult printer_submit(const PrintJob *job, std::string *reason);
