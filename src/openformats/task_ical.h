// Tasks as an iCalendar file (RFC 5545): one VTODO per task (DUE when it
// has a deadline), with ExportSet::deadline_events also an all-day VEVENT on
// each deadline's day; lines folded at 75 octets, CR LF after every line.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"
#include "openformats/task_text.h"

// Our own properties, for the fields a VTODO has no standard place for.
constexpr char ICAL_OWN_PRIORITY[] = "X-WORKLARK-PRIORITY";
constexpr char ICAL_OWN_ASSIGNED[] = "X-WORKLARK-ASSIGNED";
constexpr char ICAL_OWN_RECORDED[] = "X-WORKLARK-RECORDED";
constexpr char ICAL_OWN_SYSTEMS[] = "X-WORKLARK-SYSTEMS";
constexpr char ICAL_OWN_BUDGET[] = "X-WORKLARK-BUDGET";
constexpr char ICAL_OWN_WORKED[] = "X-WORKLARK-WORKED";
constexpr char ICAL_OWN_START[] = "X-WORKLARK-START";  // a start on or after the deadline (no DTSTART)
// A deadline event's UID is its task's UID with this after it.
constexpr char ICAL_DEADLINE_SUFFIX[] = "-deadline";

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
