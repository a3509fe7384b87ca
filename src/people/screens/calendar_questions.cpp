#include "people/screens/calendar_questions.h"

#include <cstdio>

#include "ui/key_reader.h"
#include "ui/messages.h"

int calendar_ask_weekends() {
  int yes = ask_yes_no(0, 10, "Are You Normally Open On Weekends");
  // A stop signal ends the question with "no": that is no answer.
  return shutdown_requested ? -1 : yes;
}

int calendar_confirm_purge() {
  char question[40];
  snprintf(question, sizeof question, "Purge All Years Before %d", calendar_today.year);
  return ask_yes_no(0, 10, question);
}

CalendarOpenResult calendar_start() { return calendar_open(calendar_ask_weekends); }
