// A VTODO (as any CalDAV client writes it) as a task, read as the
// iCalendar import reads each of a file's VTODOs (ical_import.h): the
// inverse of the export's VTODO, our own X-WORKLARK- properties included.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"

// Reads the first VTODO of the calendar `ical` into `task` (a fresh task
// record; links, number and flags zero) and its UID (as the import keys it:
// a uuid in lower case). False with `error` set when the calendar is
// refused, there is no VTODO, only a cancelled one, or it has no UID.
bool task_from_vtodo(const std::string &ical, OutsideTask *task, std::string *uid, std::string *error);
