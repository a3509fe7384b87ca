// The start-up batch file TASK.BAT: one command line that starts worklark
// with the options matching the five answers.
#pragma once
#include <string>

// answers: display, modem port, Enter key in forms, report underlining,
// printer line feeds, as returned by `ask` (Enter is 13).
std::string build_command_line(const int answers[5]);

enum TaskBatResult {
  TASK_BAT_WRITTEN = 0,
  TASK_BAT_NOT_CREATED = -1,  // could not be created (or is held by another program)
  TASK_BAT_NOT_WRITTEN = -2,  // created, but the write failed; the broken file is removed
};

// Replaces TASK.BAT in the current directory with the line and CR LF.
TaskBatResult write_task_bat(const std::string &command_line);
