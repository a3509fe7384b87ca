// iCalendar in: the VTODOs of a calendar file as tasks, read with libical.
// The mapping is the export's (task_ical.h) the other way round; our own
// X-WORKLARK- properties bring back what a VTODO has no place for.
#pragma once
#include <string>

#include "openformats/task_json.h"

// True when the bytes begin as a calendar does (BEGIN:VCALENDAR, after an
// optional byte order mark and blank lines).
bool looks_like_icalendar(const std::string &bytes);

// Reads the VTODOs of a calendar. Every line is checked first and every
// to-do before any is taken: the first bad line refuses the whole file with
// a message naming it ("line 12: ..."), a bad to-do by its place counted
// from 1 and the line it begins on. Cancelled to-dos are left out and
// counted; our own deadline events are passed over; other components and
// properties without a home are counted in `left_out`. True when accepted.
bool tasks_from_ical(const std::string &bytes, JsonImport *result);

// The first VTODO of one calendar object (a CalDAV resource) read as the
// import reads each: `task` with its UID in `task.id`. False with `error`
// when the calendar is refused, or holds no VTODO ("no VTODO in the
// calendar data") or only a cancelled one.
bool task_from_ical_object(const std::string &bytes, OutsideTask *task, std::string *error);
