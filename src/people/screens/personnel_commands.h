// The Personnel menu's commands besides View: the company calendar, the
// calendar purge and the re-index of the resource database. Each is a menu
// command of the run's people files.
#pragma once
#include "people/screens/people_files.h"

// The company calendar editor, "Organization Calendar".
void organization_calendar(const PeopleFiles *people);
// Removes the years before the current one from the company's chain and
// from every person's.
void calendar_purge_command(const PeopleFiles *people);
// Rebuilds the resource list in department-then-name order.
void resource_reindex(const PeopleFiles *people);
