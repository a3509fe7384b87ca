// RES.DB and CALENDAR.DB at a first start, with the n-th open, write,
// truncate, sync or rename failing for every n: the start fails and says so,
// and leaves no file that the next start (with the disk working) refuses;
// that start makes the database whole.
#include <cstring>
#include <string>

#include "people/database_file.h"
#include "people_fixture.h"

namespace {

struct FaultKind {
  const char *name;
  void (*arm)(int n);
};
const FaultKind FAULT_KINDS[] = {{"open", fault_fail_nth_open},   {"write", fault_fail_nth_write},
                                 {"truncate", fault_fail_nth_truncate}, {"sync", fault_fail_nth_sync},
                                 {"rename", fault_fail_nth_rename}};

int closed_on_weekends() { return 0; }

// One of the two databases, as a first start opens it.
struct Database {
  const char *file;
  // Opens (creating it when missing); true when it is open.
  bool (*open)(const char *directory, CalendarFile *calendar, ResourceDatabase *resources);
  // What record 0 of a whole new database says, read from the open one.
  bool (*sound)(CalendarFile *calendar, ResourceDatabase *resources);
};

const Database DATABASES[] = {
    {"CALENDAR.DB",
     [](const char *directory, CalendarFile *calendar, ResourceDatabase *) {
       return calendar_open(calendar, directory, 2026, closed_on_weekends) == CALENDAR_OPENED;
     },
     [](CalendarFile *calendar, ResourceDatabase *) {
       CalendarYear first;
       return calendar_read_year(calendar, COMPANY_HEAD, &first) == 0 && first.year == 2026 &&
              first.previous == -1 && first.days[3] == DAY_WEEKEND;  // 4 January 2026, a Sunday
     }},
    {"RES.DB",
     [](const char *directory, CalendarFile *, ResourceDatabase *resources) {
       return resource_open(resources, directory) == nullptr;
     },
     [](CalendarFile *, ResourceDatabase *resources) {
       ResourceRecord head;
       return resource_read(resources, RESOURCE_HEAD, &head) == 0 && head.calendar_head == -1 &&
              record_file_slot_count(resources->file) == RESOURCE_RECORDS_PER_PAGE;
     }},
};

class DatabaseCreate : public PeopleTest {
 protected:
  void close_both() {
    calendar_close(&calendar);
    resource_close(&resources);
  }
};

TEST_F(DatabaseCreate, AFailureAtEveryStepLeavesNothingTheNextStartRefuses) {
  for (const Database &database : DATABASES) {
    for (const FaultKind &kind : FAULT_KINDS) {
      int failures = 0;
      for (int n = 1; n < 50; ++n) {
        std::string what = std::string(database.file) + " " + kind.name + " #" + std::to_string(n);
        close_both();
        unlink(path(database.file).c_str());
        kind.arm(n);
        bool opened = database.open(dir.c_str(), &calendar, &resources);
        fault_reset();
        if (opened) {
          EXPECT_TRUE(database.sound(&calendar, &resources)) << what;
          break;
        }
        ++failures;
        EXPECT_EQ(calendar.file, nullptr) << what;
        EXPECT_EQ(resources.file, nullptr) << what;
        EXPECT_TRUE(find_files(dir.c_str(), "*.DB$").empty()) << what;
        // The next start with a working disk goes on.
        ASSERT_TRUE(database.open(dir.c_str(), &calendar, &resources)) << what;
        EXPECT_TRUE(database.sound(&calendar, &resources)) << what;
      }
      EXPECT_GE(failures, 1) << database.file << " " << kind.name;
    }
  }
}

}  // namespace
