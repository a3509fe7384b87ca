// The month editor of a calendar chain.
#pragma once
#include "people/calendar.h"

// Edits the chain whose head is given (0 for the company) under the title
// shown in its window. A head of -1 shows "No Calendar Exists".
void calendar_edit(CalendarFile *calendar, int head, const char *title);
