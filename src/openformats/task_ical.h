// Task deadlines as an iCalendar file (RFC 5545): one VTODO per task that
// has a deadline, lines folded at 75 octets, CR LF after every line.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"
#include "openformats/task_text.h"

// A TEXT value with backslash, semicolon, comma and line ends escaped.
std::string ical_text(const std::string &text);
// One content line, folded so that no line exceeds 75 octets (a UTF-8
// character is never split), each ended by CR LF.
std::string ical_line(const std::string &line);
// One task's VTODO (BEGIN:VTODO to END:VTODO), UID from the set's folder
// code, DTSTAMP its time; a task without a deadline has no DUE. The CalDAV
// sync writes each task with it; `set.tasks` is not read.
std::string task_to_vtodo(const OutsideTask &task, const ExportSet &set, MidnightStamps *dates);
// The whole calendar.
std::string tasks_to_ical(const ExportSet &set);
