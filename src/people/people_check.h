// Integrity check of RES.DB and CALENDAR.DB for worklark-check, and their
// repair.
#pragma once

enum PeopleCheckOutcome {
  PEOPLE_SOUND = 0,       // nothing wrong
  PEOPLE_DAMAGED = 1,     // a fault was found (the message says which, the first only)
  PEOPLE_UNREADABLE = 2,  // the file could not be opened (the message says why)
  PEOPLE_MISSING = 3,     // the file does not exist yet (the program makes it at start)
};

constexpr int PEOPLE_MESSAGE_SIZE = 160;

struct PeopleCheck {
  int people;                        // people in the list
  int years;                         // calendar records in use
  char message[PEOPLE_MESSAGE_SIZE];  // the first fault, or a summary when sound
};

// RES.DB: record 0 in use, the list doubly linked through people in use, in
// department-then-name order, without a loop, holding every person, each
// with its stored flag. Changes nothing.
PeopleCheckOutcome check_resource_file(const char *directory, PeopleCheck *result);
// CALENDAR.DB against RES.DB: every chain (the company's from record 0,
// each person's from its head) ascending by year, linked both ways, no
// record in two chains, no year in use outside a chain, every person's head
// -1 or the first year of a chain. Changes nothing.
PeopleCheckOutcome check_calendar_file(const char *directory, PeopleCheck *result);
// Relinks the resource list from the people stored and sets their stored
// flag; then checks again.
PeopleCheckOutcome repair_resource_file(const char *directory, PeopleCheck *result);
// Cuts each chain at its first bad link, mends back links, gives a person
// whose head is not a chain of its own a new chain, and releases years that
// no chain holds; then checks again. New chains start with current_year.
PeopleCheckOutcome repair_calendar_file(const char *directory, int current_year, PeopleCheck *result);
