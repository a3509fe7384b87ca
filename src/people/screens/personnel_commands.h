// The Personnel menu's commands besides View: the company calendar, the
// calendar purge and the re-index of the resource database. Each is a menu
// command; its arguments (a pop-up position) are not used.
#pragma once

// The company calendar editor, "Organization Calendar".
void organization_calendar(int column, int row);
// Removes the years before the current one from the company's chain and
// from every person's.
void calendar_purge_command(int column, int row);
// Rebuilds the resource list in department-then-name order.
void resource_reindex(int column, int row);
