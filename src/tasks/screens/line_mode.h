// The line-mode update shell (worklark -U): books hours worked on tasks from
// standard input, one command a line.
#pragma once
#include <cstdio>

// Longest input line the shell takes; a longer line is refused whole.
constexpr int LINE_MODE_LINE_LIMIT = 89;
// The command word is the line's first 19 characters, cut at the first blank.
constexpr int LINE_MODE_COMMAND_LIMIT = 19;

// Runs the shell on `in` and `out` until QUIT or the end of input, then
// closes the open folder. Returns 0, or 1 when the folder's final write-back
// failed (already said on `out`).
int run_line_mode(FILE *in, FILE *out);

// The shared step of SET, ADD and SUB on the shell's open folder: a value
// beginning with "+" adds, with "-" subtracts, otherwise it replaces
// hours_worked. The task reaches the file before "Update Performed" is
// printed. Prints its result on the shell's output.
void update_hours(const char *task_number_text, const char *value_text);
