// The "Resource Details" form: adding a person and changing one.
#pragma once
#include "people/resources.h"
#include "people/screens/people_files.h"

enum ResourceEditResult {
  RESOURCE_EDIT_NONE = 0,     // cancelled or refused (the user was told why)
  RESOURCE_EDIT_ROW = 1,      // written in place: only its row changed
  RESOURCE_EDIT_MOVED = 2,    // added, or re-sorted: the page is redrawn
};

// Adds a person through the form: a record, the next serial number, a
// calendar chain and its place in the list. On success the person is in
// *current and its record number in *current_record.
ResourceEditResult resource_add(const PeopleFiles *people, ResourceRecord *current, int *current_record);
// Changes person `record`, held in *current, through the form; a changed
// name or department re-sorts it. *current holds what is stored afterwards.
ResourceEditResult resource_change(const PeopleFiles *people, ResourceRecord *current, int record);
// The availability calendar of a person ("Availability for " and the name).
void resource_calendar(CalendarFile *calendar, const ResourceRecord *person);
