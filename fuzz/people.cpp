// Fuzz target: arbitrary CALENDAR.DB and RES.DB bytes. The input is
//   byte 0     flags: bit 0 no RES.DB (it is created)
//   bytes 1-2  length of CALENDAR.DB, little-endian (the rest is RES.DB)
//   ...        CALENDAR.DB bytes, then RES.DB bytes
// Both are opened, the resource list walked with every person's calendar
// looked up, a person inserted and unlinked, chains added, purged and
// deleted, and both files closed and opened again. Nothing may crash, hang
// or write outside a buffer; day values stay in range.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "platform/clock.h"
#include "store/dates.h"
#include "store/file_names.h"

namespace {

constexpr size_t MAX_INPUT_BYTES = 16384;
// The run's date, as the virtual clock is set below: 5 March 2026.
constexpr int THIS_YEAR = 2026;
const DayNumber TODAY = day_number_of(126, 3, 5);
CalendarFile calendar;
ResourceDatabase resources;

int read_person(int record, ResourceRecord *person) {
  if (record < 0 || record > 0xFFFF) return -1;
  int flag = record_file_read(resources.file, static_cast<uint16_t>(record), person);
  return flag >= 0 && (flag & RECORD_IN_USE) ? 0 : -1;
}

// Every lookup a report or the calendar editor makes of one chain.
void look_up_calendar(int head) {
  if (!calendar.file) return;
  CalendarYear year;
  int found = calendar_find_year(&calendar, head, THIS_YEAR, &year);
  FUZZ_CHECK(found == -1 || (found >= 0 && static_cast<uint32_t>(found) < record_file_slot_count(calendar.file)));
  if (found >= 0) FUZZ_CHECK(year.year == THIS_YEAR);
  static const int DATES[][3] = {{1, 1, 126}, {2, 29, 124}, {2, 29, 126}, {3, 5, 126}, {12, 31, 125}, {13, 1, 126},
                                 {6, 31, 126}, {7, 4, 90}, {1, 0, 126}};
  for (const auto &date : DATES) {
    int tenths = calendar_day_tenths(&calendar, head, date[0], date[1], date[2]);
    FUZZ_CHECK(tenths >= 0 && tenths <= DAY_MAX_TENTHS);
  }
  double hours = calendar_available_hours(&calendar, head, TODAY, TODAY + 45, TODAY);
  FUZZ_CHECK(hours >= 0.0 && hours <= 46 * DAY_MAX_TENTHS / DAY_HOURS_FACTOR);
  FUZZ_CHECK(calendar_available_hours(&calendar, head, INVALID_DAY, TODAY, TODAY) == 0.0);
}

// Walks the list from its head as the browser does, looking up every
// person's calendar. The listed people's records, in list order.
std::vector<int> walk_resources() {
  std::vector<int> listed;
  ResourceRecord person;
  if (read_person(RESOURCE_HEAD, &person) != 0) return listed;
  look_up_calendar(COMPANY_HEAD);
  uint32_t limit = record_file_slot_count(resources.file);
  int link = person.next;
  ResourceRecord previous = person;
  for (uint32_t steps = 0; link > 0 && steps < limit; ++steps) {
    if (read_person(link, &person) != 0) break;
    listed.push_back(link);
    resource_compare(&person, &previous);
    previous = person;
    look_up_calendar(person.calendar_head);
    link = person.next;
  }
  return listed;
}

void exercise_resources(const uint8_t *data, size_t size) {
  std::vector<int> listed = walk_resources();
  // A new person, named by the input.
  int record = record_file_allocate(resources.file);
  if (record > 0) {
    ResourceRecord person;
    init_resource_head(&person);
    memcpy(person.name, "FUZZ", 4);
    if (size > 0) person.department[0] = static_cast<char>(data[size / 2]);
    resource_insert(&resources, record, &person);
    walk_resources();
    resource_unlink(&resources, record, &person);
  }
  // The first listed person moved: taken out and put back by its key.
  ResourceRecord person;
  if (!listed.empty() && read_person(listed[0], &person) == 0) {
    if (resource_unlink(&resources, listed[0], &person) == 0) resource_insert(&resources, listed[0], &person);
  }
  // Every listed person's calendar purged and deleted, as when people leave.
  for (int listed_record : listed) {
    if (!calendar.file || read_person(listed_record, &person) != 0) continue;
    if (person.calendar_head <= COMPANY_HEAD) continue;
    calendar_purge_chain(&calendar, person.calendar_head, THIS_YEAR);
    look_up_calendar(person.calendar_head);
    calendar_delete_chain(&calendar, person.calendar_head);
  }
  walk_resources();
}

void exercise_calendar() {
  int head = calendar_new_chain(&calendar, THIS_YEAR);
  if (head >= 0) {
    FUZZ_CHECK(head > COMPANY_HEAD);
    look_up_calendar(head);
    FUZZ_CHECK(calendar_purge_chain(&calendar, head, THIS_YEAR) == 0);
    FUZZ_CHECK(calendar_delete_chain(&calendar, head) == 0);
  }
  calendar_purge_chain(&calendar, COMPANY_HEAD, THIS_YEAR);
  look_up_calendar(COMPANY_HEAD);
  FUZZ_CHECK(calendar_delete_chain(&calendar, COMPANY_HEAD) == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3 || size > MAX_INPUT_BYTES) return 0;
  int flags = data[0];
  size_t calendar_length = data[1] | static_cast<size_t>(data[2]) << 8;
  if (calendar_length > size - 3) calendar_length = size - 3;
  const uint8_t *calendar_bytes = data + 3;
  const uint8_t *resource_bytes = calendar_bytes + calendar_length;
  size_t resource_length = size - 3 - calendar_length;

  std::string directory = fuzz_make_data_directory();
  clock_use_virtual(true);
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  // The calendar is always there: a missing one would ask its first-start question.
  fuzz_write_file(directory, "CALENDAR.DB", calendar_bytes, calendar_length);
  if (!(flags & 1)) fuzz_write_file(directory, "RES.DB", resource_bytes, resource_length);

  for (int round = 0; round < 2; ++round) {
    CalendarOpenResult opened = calendar_open(&calendar, directory.c_str(), THIS_YEAR, nullptr);
    FUZZ_CHECK(opened != CALENDAR_IN_USE);
    FUZZ_CHECK((calendar.file != nullptr) == (opened != CALENDAR_FAILED));
    const char *failure = resource_open(&resources, directory.c_str());
    FUZZ_CHECK((failure == nullptr) == (resources.file != nullptr));
    if (round == 0) {
      if (calendar.file) exercise_calendar();
      if (resources.file) exercise_resources(data, size);
    } else if (resources.file) {
      walk_resources();
    }
    FUZZ_CHECK(resource_close(&resources) == 0);
    FUZZ_CHECK(calendar_close(&calendar) == 0);
  }

  clock_use_virtual(false);
  fuzz_remove_data_directory(directory);
  return 0;
}
