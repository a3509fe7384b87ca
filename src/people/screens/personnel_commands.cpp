/*
 * Runs the company calendar editor, the calendar purge and the list re-index on the files held in
 * PeopleFiles. The purge and the re-index ask first and leave the files alone on a no. Disk
 * failures of these two end in the same alert.
 */
#include "people/screens/personnel_commands.h"

#include <vector>

#include "people/calendar.h"
#include "people/calendar_purge.h"
#include "people/resource_reindex.h"
#include "people/resources.h"
#include "people/screens/calendar_editor.h"
#include "people/screens/calendar_questions.h"
#include "people/screens/people_messages.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"

void organization_calendar(const PeopleFiles *people) {
  calendar_edit(people->calendar, COMPANY_HEAD, "Organization Calendar");
}

void calendar_purge_command(const PeopleFiles *people) {
  // The start-up year, so a run left open past New Year still purges against the old one.
  int current_year = people->today.year;
  if (!calendar_confirm_purge(current_year)) {
    show_alert(0, 10, "Purge Canceled");
    return;
  }
  flash_message(0, 10, "Purging Company Calendar");
  std::vector<int> heads;
  ResourceWalk walk;
  ResourceRecord person;
  // Collects the chain heads in list order; a person without a calendar adds -1.
  for (int record = resource_walk_first(people->resources, &walk, &person); record != 0;
       record = resource_walk_next(&walk, &person))
    heads.push_back(person.calendar_head);
  CalendarPurgeResult purged = calendar_purge(people->calendar, people->directory, heads, current_year);
  if (purged == CALENDAR_PURGE_FAILED) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return;
  }
  // A damaged chain is left as it was for worklark-check to look at.
  if (purged == CALENDAR_PURGED_DAMAGED) show_alert(0, 10, "Damaged Calendar Not Purged - Run worklark-check");
  flash_message(0, 10, "Purge Complete");
}

void resource_reindex(const PeopleFiles *people) {
  if (!ask_yes_no(0, 10, "Re-Index Resource Database (may require time)")) {
    flash_message(0, 10, "Re-Indexing of Resource Database Canceled");
    return;
  }
  open_message(0, 10, "Re-Indexing Resource Database");
  int linked = resource_rebuild_list(people->resources);
  // Tried even when the rebuild failed; either failure gives the one alert below, shown once the
  // message window is closed.
  int written = record_file_write_back(people->resources->file);
  close_window();
  if (linked < 0 || written != 0) show_alert(0, 10, DISK_WRITE_ERROR);
}
