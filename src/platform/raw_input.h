// One-key-at-a-time input on standard input, for the line-oriented setup
// program. When standard input is a terminal it is put into raw mode (no
// echo, no line buffering, Enter arrives as CR) and put back on every way
// out: a normal end, exit(), and the stop signals SIGINT, SIGTERM, SIGHUP and
// SIGQUIT. Ctrl-Z suspends with the terminal restored and re-enters raw mode
// on resumption. When standard input is a pipe or a file it is read as is.
#pragma once

enum RawInputResult {
  RAW_INPUT_END = -1,      // end of input, or the input cannot be read
  RAW_INPUT_TIMEOUT = -2,  // nothing arrived within the time asked
};

// Starts raw mode when standard input is a terminal. Returns 1 when raw mode
// is on, 0 when standard input is not a terminal (or refuses the change).
int raw_input_begin();
// Puts the terminal back as raw_input_begin found it. Safe to call twice and
// when raw mode was never started.
void raw_input_end();
// 1 while raw mode is on.
int raw_input_is_terminal();

// Next byte of standard input (0..255), waiting up to timeout_ms
// (-1: for ever). RAW_INPUT_TIMEOUT or RAW_INPUT_END otherwise.
int raw_input_read(long timeout_ms);

// Clears the screen and homes the cursor when standard output is a terminal;
// writes nothing into a pipe or file. Goes through stdio, so it stays in
// order with text written to stdout.
void raw_output_clear_screen();
