// A VTODO (as any CalDAV client writes it) as a task: the one place where
// calendar data becomes task fields, read with libical. It is the inverse of
// the iCalendar export's VTODO: SUMMARY the description, DESCRIPTION the
// memo, DUE the deadline, DTSTART the start, CREATED the date reported,
// COMPLETED (or STATUS:COMPLETED) the completion, PRIORITY 1..9 the digit
// (1, the highest, is our 0), the first CATEGORIES value the project.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"

// Reads the first VTODO of `ical` (a VCALENDAR or a bare VTODO) into
// `task` (a fresh task record; links, number and flags zero) and its UID.
// `today` (MMDDYY) stands for a completion without a date. False with
// `error` set when there is no VTODO or it has no UID.
bool task_from_vtodo(const std::string &ical, const char today[7], OutsideTask *task, std::string *uid,
                     std::string *error);
