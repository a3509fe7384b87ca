// The checks open the record files for reading only and write nothing; a
// repair opens them for update and writes back what it mended.
#include "people/people_check.h"

#include <cstring>
#include <vector>

#include "people/calendar.h"
#include "people/resource_reindex.h"
#include "people/resources.h"
#include "platform/file_io.h"
#include "store/check_text.h"

namespace {

// One more than the highest linkable record, because record 0 takes a slot as well.
constexpr int MOST_LINKED = MAX_LINKED_RECORD + 1;  // slots a signed 16-bit link reaches

// The two databases opened into handles of their own, closed again on
// every path.
struct OpenFiles {
  // Stays false until each requested file is open. Callers test it before they touch the handles.
  bool ok = false;
  bool missing = false;  // a file does not exist
  // Lets a repair close early to learn the result. The destructor's later call then returns at
  // once.
  bool closed = false;
  ResourceDatabase resources;
  CalendarFile calendar;
  // RES.DB is opened for calendar work too, since the heads of the people's chains are stored
  // there. A check passes for_repair as false and so gets the read-only open.
  OpenFiles(const char *directory, bool with_calendar, bool for_repair, PeopleCheck *result) {
    auto open = for_repair ? record_file_open : record_file_open_read_only;
    resources.file = open(directory, RESOURCE_NAME, RESOURCE_EXTENSION, RESOURCE_BODY_SIZE,
                          RESOURCE_HEADER_SIZE, resources.header, RESOURCE_RECORDS_PER_PAGE,
                          RESOURCE_CACHE_PAGES);
    if (!resources.file) {
      missing = file_last_failure() == OPEN_FAILED_MISSING;
      set_message(result->message, sizeof result->message, "RES.DB %s", open_failure_text(file_last_failure()));
      return;
    }
    if (with_calendar) {
      calendar.file = open(directory, CALENDAR_NAME, CALENDAR_EXTENSION, CALENDAR_BODY_SIZE,
                                       CALENDAR_HEADER_SIZE, nullptr, CALENDAR_RECORDS_PER_PAGE,
                                       CALENDAR_CACHE_PAGES);
      // Returning from here still completes the constructor, so the destructor runs and closes
      // RES.DB, which is already open.
      if (!calendar.file) {
        missing = file_last_failure() == OPEN_FAILED_MISSING;
        set_message(result->message, sizeof result->message, "CALENDAR.DB %s", open_failure_text(file_last_failure()));
        return;
      }
    }
    ok = true;
  }
  // 0, or -1 when what a repair wrote did not reach the disk.
  int close() {
    if (closed) return 0;
    closed = true;
    int failed = 0;
    // Both files are closed even when the first close fails; either failure makes the result -1.
    if (resource_close(&resources) != 0) failed = -1;
    if (calendar_close(&calendar) != 0) failed = -1;
    return failed;
  }
  // The result is dropped here, so a repair that must know whether its writes arrived calls
  // close() itself first.
  ~OpenFiles() { close(); }
};

// Caps the slot count at what a list link can address: a file of 40000 slots gives 32768, so
// records 0 to 32767 can be linked.
int slot_limit(RecordFile *file) {
  uint32_t slots = record_file_slot_count(file);
  return slots > MOST_LINKED ? MOST_LINKED : static_cast<int>(slots);
}

// A mend that did not reach the file: the repair stops and says so (a
// second repair starts again from what is on disk).
PeopleCheckOutcome not_written(const char *file_name, int record, PeopleCheck *result) {
  set_message(result->message, sizeof result->message, "%s: record %d could not be written", file_name, record);
  return PEOPLE_DAMAGED;
}

// Reads the record into body and tells whether it is in use; a failed read counts as not in use.
// The range test must come before the cast, which would turn a damaged link of -1 into record
// 65535.
bool in_use(RecordFile *file, int record, void *body) {
  if (record < 0 || record >= static_cast<int>(record_file_slot_count(file))) return false;
  int flag = record_file_read(file, static_cast<uint16_t>(record), body);
  return flag >= 0 && (flag & RECORD_IN_USE);
}

// The walk over the resource list; the first fault goes to result.
PeopleCheckOutcome walk_resources(const ResourceDatabase *resources, PeopleCheck *result) {
  RecordFile *resource_file = resources->file;
  ResourceRecord head;
  if (!in_use(resource_file, RESOURCE_HEAD, &head)) {
    set_message(result->message, sizeof result->message, "RES.DB: the list head (record 0) is not in use");
    return PEOPLE_DAMAGED;
  }
  int slots = slot_limit(resource_file);
  // One mark for each linkable slot. It catches loops during the walk and, afterwards, people the
  // walk did not reach.
  std::vector<unsigned char> listed(static_cast<size_t>(slots), 0);
  ResourceRecord person, previous_person;
  int previous = RESOURCE_HEAD;
  result->people = 0;
  // Link 0 ends the list, as record 0 is the head and no person. An empty list passes with a count
  // of 0.
  for (int link = head.next; link != 0; link = person.next) {
    // The range is tested first, so the reads and writes of listed below stay within the vector.
    if (link < 0 || link >= slots || !in_use(resource_file, link, &person)) {
      set_message(result->message, sizeof result->message, "RES.DB: list broken after record %d", previous);
      return PEOPLE_DAMAGED;
    }
    // With links 0, 3, 5, 3 the mark of record 3 is already set at its second visit, which ends
    // the walk. This comes before the back link test, which would otherwise report the loop as a
    // wrong back link.
    if (listed[link]) {
      set_message(result->message, sizeof result->message, "RES.DB: list loops at record %d", link);
      return PEOPLE_DAMAGED;
    }
    listed[link] = 1;
    // For the first person the expected back link is 0, the head.
    if (person.previous != previous) {
      set_message(result->message, sizeof result->message,
                  "RES.DB: record %d links back to %d, not %d", link, person.previous, previous);
      return PEOPLE_DAMAGED;
    }
    if (!(person.flags & RESOURCE_STORED)) {
      set_message(result->message, sizeof result->message, "RES.DB: record %d lacks its stored flag", link);
      return PEOPLE_DAMAGED;
    }
    // The first person has nobody to be compared with, as previous_person is not filled yet. Equal
    // keys pass in either order.
    if (previous != RESOURCE_HEAD && resource_compare(&previous_person, &person) > 0) {
      set_message(result->message, sizeof result->message,
                  "RES.DB: record %d is out of department-then-name order", link);
      return PEOPLE_DAMAGED;
    }
    previous_person = person;
    previous = link;
    ++result->people;
  }
  // Runs over the full slot count, not the capped one, so a person in a slot that no link can
  // reach is reported too. Testing record >= slots first keeps the index inside listed.
  for (int record = 1; record < static_cast<int>(record_file_slot_count(resource_file)); ++record)
    if (in_use(resource_file, record, &person) && (record >= slots || !listed[record])) {
      set_message(result->message, sizeof result->message, "RES.DB: record %d is in use but not in the list", record);
      return PEOPLE_DAMAGED;
    }
  set_message(result->message, sizeof result->message,
              "ok, %d %s", result->people, result->people == 1 ? "person" : "people");
  return PEOPLE_SOUND;
}

// Which chain holds each calendar record (-2 = none).
struct ChainMap {
  // Indexed by record number; the value is the head record of the chain that holds it.
  std::vector<int> owner;
  // walk_chain returns PEOPLE_DAMAGED both for an unusable head and for a failed write. This flag
  // tells walk_calendar which it was: the first is answered with a new chain, the second ends the
  // repair.
  bool write_failed = false;  // a mend could not be written: the repair stops
  explicit ChainMap(int slots) : owner(static_cast<size_t>(slots), -2) {}
};

// Walks one chain from its head; mends it when repair is set (cut at the
// first bad link, back links set). A fault found (and not mended) goes to
// result.
PeopleCheckOutcome walk_chain(RecordFile *calendar_file, int head, ChainMap *map, bool repair,
                              PeopleCheck *result) {
  int slots = static_cast<int>(map->owner.size());
  auto not_mended = [&](int record) {
    map->write_failed = true;
    return not_written("CALENDAR.DB", record, result);
  };
  CalendarYear year;
  // A bad head is not mended here even in a repair, since there is no year to start from. The
  // caller decides what follows.
  if (head < 0 || head >= slots || !in_use(calendar_file, head, &year)) {
    set_message(result->message, sizeof result->message, "CALENDAR.DB: chain head %d is not a year in use", head);
    return PEOPLE_DAMAGED;
  }
  if (map->owner[head] != -2) {
    set_message(result->message, sizeof result->message, "CALENDAR.DB: record %d is in two chains", head);
    return PEOPLE_DAMAGED;
  }
  if (year.previous != -1) {
    if (!repair) {
      set_message(result->message, sizeof result->message, "CALENDAR.DB: chain head %d has a previous year", head);
      return PEOPLE_DAMAGED;
    }
    year.previous = -1;
    if (record_file_write(calendar_file, static_cast<uint16_t>(head), &year, KEEP_FLAG) < 0)
      return not_mended(head);
  }
  // Marked before the walk, so a later year that links back to the head is found as already
  // walked.
  map->owner[head] = head;
  int record = head;
  for (;;) {
    // The stored link is read as unsigned: a stored -25536 means record 40000.
    int link = static_cast<uint16_t>(year.next);
    if (year.next == 0) break;
    CalendarYear following;
    const char *fault = nullptr;
    // The order of these tests matters: the range test guards the lookup in owner, and in_use
    // fills following before its year is compared.
    if (link >= slots || !in_use(calendar_file, link, &following))
      fault = "links to a record not in use";
    else if (map->owner[link] != -2)
      fault = "links to a record of a chain already walked";
    else if (following.year <= year.year)
      fault = "is followed by a year not after it";
    if (fault) {
      if (!repair) {
        set_message(result->message, sizeof result->message,
                    "CALENDAR.DB: chain %d: record %d %s", head, record, fault);
        return PEOPLE_DAMAGED;
      }
      // Cutting keeps the years up to this record. Those behind the cut stay without an owner, and
      // walk_calendar releases them unless another chain turns out to hold them.
      year.next = 0;
      if (record_file_write(calendar_file, static_cast<uint16_t>(record), &year, KEEP_FLAG) < 0)
        return not_mended(record);
      break;
    }
    if (following.previous != record) {
      if (!repair) {
        set_message(result->message, sizeof result->message,
                    "CALENDAR.DB: chain %d: record %d links back to %d, not %d", head, link,
                    following.previous, record);
        return PEOPLE_DAMAGED;
      }
      // The forward link has passed every test, so correcting the back link is enough and no year
      // is lost.
      following.previous = static_cast<int16_t>(record);
      if (record_file_write(calendar_file, static_cast<uint16_t>(link), &following, KEEP_FLAG) < 0)
        return not_mended(link);
    }
    map->owner[link] = head;
    record = link;
    // Carries the mended back link along, so a later cut at this record does not write the old one
    // back.
    year = following;
  }
  return PEOPLE_SOUND;
}

// New chains a repair gives start with current_year, as for a new person.
PeopleCheckOutcome walk_calendar(OpenFiles *files, bool repair, int current_year, PeopleCheck *result) {
  CalendarFile *calendar = &files->calendar;
  RecordFile *calendar_file = calendar->file;
  RecordFile *resource_file = files->resources.file;
  // Taken before a repair adds chains, so the last loop covers the slots that existed at the
  // start.
  int slots = static_cast<int>(record_file_slot_count(calendar_file));
  ChainMap map(slots);
  // The company's chain is walked first and so keeps any record that a person's chain also links
  // to. Without a usable company head a repair stops here.
  if (walk_chain(calendar_file, COMPANY_HEAD, &map, repair, result) != PEOPLE_SOUND) return PEOPLE_DAMAGED;
  ResourceRecord person;
  int people_slots = static_cast<int>(record_file_slot_count(resource_file));
  // Goes by slot and not along the list, so people are found even when the links in RES.DB are
  // damaged.
  for (int record = 1; record < people_slots; ++record) {
    if (!in_use(resource_file, record, &person) || person.calendar_head == NO_CALENDAR) continue;
    int head = person.calendar_head;
    // When two people share head 7, the one with the lower record number keeps the chain; for the
    // other, owner[7] is already set.
    bool own_chain = head > COMPANY_HEAD && head < slots && map.owner[head] == -2;
    if (own_chain && walk_chain(calendar_file, head, &map, repair, result) == PEOPLE_SOUND) continue;
    if (map.write_failed) return PEOPLE_DAMAGED;
    if (!repair) {
      // If the chain was walked, walk_chain has already left a more exact message, which must
      // stay.
      if (!own_chain)
        set_message(result->message, sizeof result->message,
                    "CALENDAR.DB: person %d has calendar head %d, no chain of its own", record, head);
      return PEOPLE_DAMAGED;
    }
    int fresh = calendar_new_chain(calendar, current_year);
    if (fresh < 0) {
      set_message(result->message, sizeof result->message, "CALENDAR.DB: no new chain for person %d", record);
      return PEOPLE_DAMAGED;
    }
    // The new chain may have lengthened the file. walk_chain takes its slot limit from this map,
    // so the map has to grow before the next person is walked.
    map.owner.resize(record_file_slot_count(calendar_file), -2);
    // Without an owner the new year would be released by the loop below.
    map.owner[fresh] = fresh;
    person.calendar_head = static_cast<int16_t>(fresh);
    if (resource_write(&files->resources, record, &person) != 0) return not_written("RES.DB", record, result);
  }
  CalendarYear year;
  result->years = 0;
  // Must follow the walk over all people, as a chain not walked yet would look like years nobody
  // holds.
  for (int record = 0; record < slots; ++record) {
    if (!in_use(calendar_file, record, &year)) continue;
    if (map.owner[record] != -2) {
      ++result->years;
      continue;
    }
    if (!repair) {
      set_message(result->message, sizeof result->message, "CALENDAR.DB: record %d is in use but in no chain", record);
      return PEOPLE_DAMAGED;
    }
    if (!record_file_delete(calendar_file, static_cast<uint16_t>(record)))
      return not_written("CALENDAR.DB", record, result);
  }
  set_message(result->message, sizeof result->message,
              "ok, %d year record%s", result->years, result->years == 1 ? "" : "s");
  return PEOPLE_SOUND;
}

}  // namespace

PeopleCheckOutcome check_resource_file(const char *directory, PeopleCheck *result) {
  *result = PeopleCheck{};
  OpenFiles files(directory, false, false, result);
  if (!files.ok) return files.missing ? PEOPLE_MISSING : PEOPLE_UNREADABLE;
  return walk_resources(&files.resources, result);
}

PeopleCheckOutcome check_calendar_file(const char *directory, PeopleCheck *result) {
  *result = PeopleCheck{};
  OpenFiles files(directory, true, false, result);
  if (!files.ok) return files.missing ? PEOPLE_MISSING : PEOPLE_UNREADABLE;
  // The year 0 is not used, since a check makes no new chains.
  return walk_calendar(&files, false, 0, result);
}

PeopleCheckOutcome repair_resource_file(const char *directory, PeopleCheck *result) {
  *result = PeopleCheck{};
  {
    // The inner block ends the handles' life before the file is opened again for the check.
    OpenFiles files(directory, false, true, result);
    if (!files.ok) return files.missing ? PEOPLE_MISSING : PEOPLE_UNREADABLE;
    ResourceRecord person;
    ResourceDatabase *resources = &files.resources;
    // Flags are set before the relinking, which reads the records anew and writes them back whole,
    // flags included.
    for (int record = 1; record < slot_limit(resources->file); ++record)
      if (in_use(resources->file, record, &person) && !(person.flags & RESOURCE_STORED)) {
        person.flags |= RESOURCE_STORED;
        if (resource_write(resources, record, &person) != 0) return not_written("RES.DB", record, result);
      }
    // close() is reached only after a successful relinking; otherwise the destructor closes the
    // file.
    if (resource_rebuild_list(resources) < 0 || files.close() != 0) {
      set_message(result->message, sizeof result->message, "RES.DB: the relinked list could not be written");
      return PEOPLE_DAMAGED;
    }
  }
  // The outcome is that of a new check, which can still be PEOPLE_DAMAGED: a person in a slot
  // beyond the reach of links is left out of the list.
  return check_resource_file(directory, result);
}

PeopleCheckOutcome repair_calendar_file(const char *directory, int current_year, PeopleCheck *result) {
  *result = PeopleCheck{};
  {
    OpenFiles files(directory, true, true, result);
    if (!files.ok) return files.missing ? PEOPLE_MISSING : PEOPLE_UNREADABLE;
    if (walk_calendar(&files, true, current_year, result) != PEOPLE_SOUND) return PEOPLE_DAMAGED;
    if (files.close() != 0) {
      set_message(result->message, sizeof result->message, "CALENDAR.DB: the mended chains could not be written");
      return PEOPLE_DAMAGED;
    }
  }
  return check_calendar_file(directory, result);
}
