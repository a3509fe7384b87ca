// Task deadlines as an iCalendar file (RFC 5545): one VTODO per task that
// has a deadline, lines folded at 75 octets, CR LF after every line.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"

// A TEXT value with backslash, semicolon, comma and line ends escaped.
std::string ical_text(const std::string &text);
// One content line, folded so that no line exceeds 75 octets (a UTF-8
// character is never split), each ended by CR LF.
std::string ical_line(const std::string &line);
// The whole calendar.
std::string tasks_to_ical(const ExportSet &set);
