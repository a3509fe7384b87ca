// The questions and alerts around the calendar data: the first-start
// weekend question, the purge confirmation, and opening the calendar with
// the question on hand.
#pragma once
#include "people/calendar.h"

// Asks "Are You Normally Open On Weekends": 1 yes, 0 no, -1 when a stop
// signal ended the question.
int calendar_ask_weekends();
// Asks "Purge All Years Before %d" (current_year); 1 for yes.
int calendar_confirm_purge(int current_year);
// calendar_open with the weekend question asked on the screen.
CalendarOpenResult calendar_start(CalendarFile *calendar, const char *directory, int current_year);
