// The line-mode update shell (worklark -U): books hours worked on tasks from
// standard input, one command a line.
#pragma once
#include <cstdio>

// Longest input line the shell takes, in program (CP437) characters; a longer
// line is refused whole.
constexpr int LINE_MODE_LINE_LIMIT = 89;
// The command word is the line's first 19 characters, cut at the first blank.
constexpr int LINE_MODE_COMMAND_LIMIT = 19;

// The shell's state: its data directory, input and output, the open folder
// and the prompt.
struct LineShell;

// Runs the shell over the folders of `directory`, on `in` and `out`, until
// QUIT or the end of input, then closes the open folder. Input is UTF-8 and
// becomes program characters (CP437); names go out as UTF-8 again. Returns 0
// when every command held, 1 when any failed (a folder that did not open, a
// task not found, a value refused, a line not understood, a write that
// failed: each said on `out`), so that a script can tell.
int run_line_mode(const char *directory, FILE *in, FILE *out);

// The shared step of SET, ADD and SUB on the shell's open folder: a value
// beginning with "+" adds, with "-" subtracts, otherwise it replaces
// hours_worked. The task reaches the file before "Update Performed" is
// printed, and is synced first when no more input is waiting; a result
// below zero is refused. Prints its result on the shell's output; any other
// answer than "Update Performed" counts as a failed command.
void update_hours(LineShell *shell, const char *task_number_text, const char *value_text);
