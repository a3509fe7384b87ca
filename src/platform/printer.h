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

// 1 when the printer is "selected": an `lp` program can be found on PATH.
int printer_selected();
// Hands the job to `lp` and waits for it to take the bytes. 0 when `lp` ran
// and accepted them (exit status 0), -1 otherwise.
int printer_submit(const PrintJob *job);
