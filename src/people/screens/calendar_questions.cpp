/*
 * Puts the yes/no questions of the calendar data on screen and hands the weekend one to
 * calendar_open as a callback.
 */
#include "people/screens/calendar_questions.h"

#include <cstdio>

#include "ui/key_reader.h"
#include "ui/messages.h"

int calendar_ask_weekends() {
  int yes = ask_yes_no(0, 10, "Are You Normally Open On Weekends");
  // A stop signal ends the question with "no": that is no answer.
  return shutdown_requested ? -1 : yes;
}

int calendar_confirm_purge(int current_year) {
  // 23 characters of text, at most 11 for the int and the NUL make 35, so 40 hold any year.
  char question[40];
  snprintf(question, sizeof question, "Purge All Years Before %d", current_year);
  return ask_yes_no(0, 10, question);
}

CalendarOpenResult calendar_start(CalendarFile *calendar, const char *directory, int current_year) {
  return calendar_open(calendar, directory, current_year, calendar_ask_weekends);
}
