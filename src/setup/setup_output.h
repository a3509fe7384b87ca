// Console output and the end of the setup program: text goes to standard
// output as UTF-8, waits can be skipped for tests, and every way out puts
// the terminal back.
#pragma once

// Writes CP437 text to standard output (as UTF-8).
void setup_write(const char *text);
void setup_clear_screen();
// Shows what was written, then waits (unless waits are off).
void setup_wait(long ms);
// Turns every wait off (the hidden --no-wait option, for tests).
void setup_skip_waits();
// Restores the terminal, flushes the output and ends with `status`.
[[noreturn]] void setup_exit(int status);
