// The Personnel menu's Calendar Purge and Re-Index, worklark-check's
// checks of RES.DB and CALENDAR.DB, and writes that fail: the failure shown,
// the month on disk as it was, the files left repairable.
#include <cstring>
#include <string>
#include <vector>

#include "people/people_check.h"
#include "people/resource_reindex.h"
#include "people/screens/calendar_editor.h"
#include "people/screens/personnel_commands.h"
#include "people/screens/resource_browser.h"
#include "people_fixture.h"

namespace {

// Drives the people screens with scripted keys and then looks at what they left in RES.DB and
// CALENDAR.DB, through the open handles or by running the checks and repairs on a directory. The
// helpers build year chains and read them back, while the tests damage links or make the n-th
// write, sync or rename fail and compare the outcome. Checks and repairs by directory run with
// both handles closed or on a copied directory, and a test reopens a file before it uses that
// handle again. Faults are armed just before the call they are meant for, so that setup work does
// not use up the count.
class Personnel : public PeopleScreenTest {
 protected:
  std::vector<std::string> people() {
    std::vector<std::string> names;
    ResourceWalk walk;
    ResourceRecord person;
    for (int r = resource_walk_first(&resources, &walk, &person); r != 0; r = resource_walk_next(&walk, &person)) {
      std::string name(person.name);
      // The record number keeps two people of the same name apart: "Bob" padded with spaces in
      // record 3 becomes "Bob#3". For an all-blank name find_last_not_of gives npos, and npos + 1
      // wraps to 0, which leaves just "#" and the number.
      names.push_back(name.substr(0, name.find_last_not_of(' ') + 1) + "#" + std::to_string(r));
    }
    return names;
  }
  // Appends a year to the chain whose last record is `tail`.
  int append_year(int tail, int full_year) {
    CalendarYear year;
    EXPECT_EQ(calendar_read_year(&calendar, tail, &year), 0);
    // The slot is allocated before tail is written back, because tail's next link has to carry the
    // new record's number.
    int record = record_file_allocate(calendar.file);
    year.next = static_cast<int16_t>(record);
    EXPECT_GE(record_file_write(calendar.file, static_cast<uint16_t>(tail), &year, KEEP_FLAG), 0);
    new_company_year(&year, full_year, 0);
    // The struct was tail's until the fill above, so both links are set afterwards for the new
    // place: 0 in next ends the chain, and previous names tail.
    year.next = 0;
    year.previous = static_cast<int16_t>(tail);
    EXPECT_GE(record_file_write(calendar.file, static_cast<uint16_t>(record), &year, RECORD_IN_USE), 0);
    return record;
  }
  // The data directory's people files as they are on disk now, copied into
  // a directory of their own.
  std::string snapshot() {
    std::string copy = path("snapshot");
    // A copy from an earlier round is removed first, since mkdir fails on a directory that exists.
    // Repairs can then work on the copy while the originals stay open.
    run_command("rm -rf '" + copy + "' && mkdir '" + copy + "'", nullptr);
    for (const char *name : {"RES.DB", "CALENDAR.DB"})
      write_file_bytes(copy + "/" + name, read_file_bytes(path(name)));
    return copy;
  }
  // A failed ASSERT returns from this helper alone: CALENDAR.DB is then not flushed, but the
  // calling test carries on with the failure recorded.
  void flush_all() {
    ASSERT_EQ(resource_flush(&resources), 0);
    ASSERT_EQ(calendar_flush(&calendar), 0);
  }
  // The company chain 2024, 2025, 2026 and Ann's 2025, 2026 (Bob has no
  // calendar), written back: a purge has two chains to cut. Ann's head.
  int two_chains_to_purge() {
    CalendarYear year;
    EXPECT_EQ(calendar_read_year(&calendar, COMPANY_HEAD, &year), 0);
    // Record 0 is overwritten with 2024 because the company chain has to begin before the current
    // year for a purge to have something to cut.
    new_company_year(&year, 2024, 0);
    EXPECT_GE(record_file_write(calendar.file, COMPANY_HEAD, &year, KEEP_FLAG), 0);
    // The inner call returns the record of 2025, which is the tail that 2026 is hung on, so the
    // chain reads 2024, 2025, 2026.
    append_year(append_year(COMPANY_HEAD, 2025), 2026);
    int ann = add_person("A", "Ann");
    add_person("A", "Bob");
    int head = calendar_new_chain(&calendar, clock_today().year);
    EXPECT_EQ(calendar_read_year(&calendar, head, &year), 0);
    // A new chain begins at the current year. Moving its first year back to 2025 makes room for
    // 2026 behind it, with the head's record number unchanged.
    year.year = 2025;
    EXPECT_GE(record_file_write(calendar.file, static_cast<uint16_t>(head), &year, KEEP_FLAG), 0);
    append_year(head, 2026);
    ResourceRecord person;
    EXPECT_EQ(resource_read(&resources, ann, &person), 0);
    person.calendar_head = static_cast<int16_t>(head);
    EXPECT_EQ(resource_write(&resources, ann, &person), 0);
    flush_all();
    return head;
  }
  // Links are stored as signed 16-bit numbers but name records up to 65535. Record 40000 is stored
  // as -25536, and the cast through uint16_t gives 40000 again. A link of -1 would come out as
  // 65535, so callers have to deal with end marks first.
  static int link_record_of(int16_t link) { return static_cast<uint16_t>(link); }
  // The years of the chain from head, in chain order.
  std::vector<int> chain_years(int head) {
    std::vector<int> years;
    CalendarYear year;
    // A next link of 0 ends the chain; record 0 is the company's head and so never follows another
    // year. The limit of ten years stops a chain that loops, and a failed read returns the years
    // found so far, so a broken chain shows up as a wrong list and not as a hang.
    for (int record = head; record >= 0 && years.size() < 10; record = year.next ? link_record_of(year.next) : -1) {
      if (calendar_read_year(&calendar, record, &year) != 0) break;
      years.push_back(year.year);
    }
    return years;
  }
  bool scratch_copy_left() { return file_exists(path("CALENDAR.DB$")); }
  // Runs a check of worklark-check with the files closed (the program holds
  // them exclusively), then opens them again.
  PeopleCheckOutcome checked(PeopleCheckOutcome (*check)(const char *, PeopleCheck *), PeopleCheck *result) {
    calendar_close(&calendar);
    resource_close(&resources);
    // The check opens the files by directory, so it sees what is on disk and not what a handle has
    // cached. The outcome is kept while the files are reopened, and a failed reopening is reported
    // without losing it.
    PeopleCheckOutcome outcome = check(dir.c_str(), result);
    EXPECT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
    EXPECT_EQ(resource_open(&resources, data_directory), nullptr);
    return outcome;
  }
};

TEST_F(Personnel, PurgeKeepsEveryChainFromTheCurrentYearAndRecordZeroAsTheHead) {
  int head = two_chains_to_purge();
  CalendarYear year;
  // The two entries serve two screens: N answers the question, and the empty one lets the message
  // after it pass without a key.
  script({}, {Keys{'N'}, Keys{}});
  purge_calendars();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[0].shows("Purge All Years Before 2026"));
  EXPECT_TRUE(shots[1].shows("Purge Canceled"));

  shots.clear();
  keys({'Y'});
  purge_calendars();
  // The company chain is found through record 0, so the surviving year has to end up there: the
  // record that held 2024 now holds 2026, with -1 and 0 as the links of a chain of one.
  ASSERT_EQ(calendar_read_year(&calendar, 0, &year), 0);
  EXPECT_EQ(static_cast<int>(year.year), 2026);
  EXPECT_EQ(+year.previous, -1);
  EXPECT_EQ(+year.next, 0);
  // Ann's chain is still read from the same head, which held 2025 before. Her calendar_head in
  // RES.DB therefore stays right without being rewritten.
  ASSERT_EQ(calendar_read_year(&calendar, head, &year), 0);
  EXPECT_EQ(static_cast<int>(year.year), 2026);
  PeopleCheck check;
  EXPECT_EQ(checked(check_calendar_file, &check), PEOPLE_SOUND) << check.message;
  // Five years went in, three of the company's and two of Ann's; one of each chain is left.
  EXPECT_EQ(check.years, 2);
}

TEST_F(Personnel, ReIndexRebuildsDamagedLinksInDepartmentThenNameOrder) {
  int zed = add_person("B", "Zed");
  int ann = add_person("A", "Ann");
  int bob = add_person("A", "Bob");
  int bob2 = add_person("A", "Bob");  // equal keys: the later record first, as inserting gives
  std::vector<std::string> inserted = people();
  // Gone is added after the expected order was taken, then unlinked and deleted. The rebuild thus
  // meets a freed slot that must not come back as a person, which is why the count at the end is
  // 4.
  int gone = add_person("A", "Gone");
  ResourceRecord person;
  ASSERT_EQ(resource_read(&resources, gone, &person), 0);
  ASSERT_EQ(resource_unlink(&resources, gone, &person), 0);
  record_file_delete(resources.file, static_cast<uint16_t>(gone));
  // Damage: Ann points back at Zed and on to Zed, looping.
  ASSERT_EQ(resource_read(&resources, ann, &person), 0);
  person.next = static_cast<int16_t>(zed);
  person.previous = static_cast<int16_t>(zed);
  ASSERT_EQ(resource_write(&resources, ann, &person), 0);
  PeopleCheck check;
  EXPECT_EQ(checked(check_resource_file, &check), PEOPLE_DAMAGED);

  script({}, {Keys{'N'}, Keys{}});  // the question, then the flash
  // Answering N leaves the links damaged, so the order found further down is the work of the
  // second run.
  reindex_people();
  EXPECT_TRUE(shots[0].shows("Re-Index Resource Database (may require time)"));
  keys({'Y'});
  reindex_people();
  EXPECT_EQ(people(), inserted);
  // Department decides before name: Zed was added first but comes last, because B sorts after A.
  EXPECT_EQ(inserted, (std::vector<std::string>{"Ann#" + std::to_string(ann), "Bob#" + std::to_string(bob2),
                                                "Bob#" + std::to_string(bob), "Zed#" + std::to_string(zed)}));
  EXPECT_EQ(checked(check_resource_file, &check), PEOPLE_SOUND) << check.message;
  EXPECT_EQ(check.people, 4);
}

TEST_F(Personnel, CheckFindsAndRepairsBrokenChainsAndHeads) {
  int ann = add_person("A", "Ann");
  int bob = add_person("A", "Bob");
  int ann_head = calendar_new_chain(&calendar, clock_today().year);
  int bob_head = calendar_new_chain(&calendar, clock_today().year);
  ResourceRecord person;
  for (auto [record, head] : {std::pair{ann, ann_head}, std::pair{bob, bob_head}}) {
    ASSERT_EQ(resource_read(&resources, record, &person), 0);
    person.calendar_head = static_cast<int16_t>(head);
    ASSERT_EQ(resource_write(&resources, record, &person), 0);
  }
  int next = append_year(ann_head, 2027);
  PeopleCheck check;
  ASSERT_EQ(checked(check_calendar_file, &check), PEOPLE_SOUND) << check.message;
  // One company year, two of Ann's (the current one and 2027) and one of Bob's make 4.
  EXPECT_EQ(check.years, 4);

  struct Damage {
    const char *what;
    std::function<void()> apply;
  } damages[] = {
      {"back link", [&] {
         CalendarYear y;
         calendar_read_year(&calendar, next, &y);
         // The second year of Ann's chain now points back at record 0, the company's head, while
         // Ann's head still points forward to it.
         y.previous = 0;
         record_file_write(calendar.file, static_cast<uint16_t>(next), &y, KEEP_FLAG);
       }},
      {"two chains", [&] {
         resource_read(&resources, bob, &person);
         // Bob now shares Ann's chain, and the year that was his own is no longer named by a
         // person.
         person.calendar_head = static_cast<int16_t>(ann_head);
         resource_write(&resources, bob, &person);
       }},
      {"stray year", [&] { record_file_delete(calendar.file, static_cast<uint16_t>(ann_head)); }},
  };
  // The damages build on one another: each is applied to the files as the repair before it left
  // them, so changing their order changes what is tested. The files are reopened at the end of a
  // round because apply works through the handles.
  for (const Damage &damage : damages) {
    SCOPED_TRACE(damage.what);
    damage.apply();
    // The damage is made through the handles, and the check reads the directory, so it has to
    // reach the disk before the files are closed.
    flush_all();
    calendar_close(&calendar);
    resource_close(&resources);
    EXPECT_EQ(check_calendar_file(dir.c_str(), &check), PEOPLE_DAMAGED);
    EXPECT_EQ(repair_calendar_file(dir.c_str(), clock_today().year, &check), PEOPLE_SOUND) << check.message;
    // Calendar heads are kept in RES.DB, so a calendar repair that gets a head wrong would show
    // here and not in its own result.
    EXPECT_EQ(check_resource_file(dir.c_str(), &check), PEOPLE_SOUND) << check.message;
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  }
}

TEST_F(Personnel, ACheckChangesNoByteAndMissingFilesAreNoFault) {
  add_person("A", "Ann");
  calendar_close(&calendar);
  resource_close(&resources);
  std::vector<unsigned char> resource_bytes = read_file_bytes(path("RES.DB"));
  std::vector<unsigned char> calendar_bytes = read_file_bytes(path("CALENDAR.DB"));
  PeopleCheck check;
  EXPECT_EQ(check_resource_file(dir.c_str(), &check), PEOPLE_SOUND) << check.message;
  EXPECT_EQ(check_calendar_file(dir.c_str(), &check), PEOPLE_SOUND) << check.message;
  EXPECT_EQ(read_file_bytes(path("RES.DB")), resource_bytes);
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), calendar_bytes);
  std::string empty = path("empty");
  run_command("mkdir '" + empty + "'", nullptr);
  // A missing file has an outcome of its own, distinct from both sound and damaged.
  EXPECT_EQ(check_resource_file(empty.c_str(), &check), PEOPLE_MISSING);
  EXPECT_EQ(check_calendar_file(empty.c_str(), &check), PEOPLE_MISSING);
  EXPECT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
  EXPECT_EQ(resource_open(&resources, data_directory), nullptr);
}

TEST_F(Personnel, AFailedWriteOfAnAdditionIsShownAndLeavesRepairableFiles) {
  add_person("A", "Ann");
  add_person("A", "Bob");
  add_person("A", "Cy");
  add_person("A", "Dan");
  add_person("A", "Eve");
  flush_all();
  std::vector<unsigned char> clean = read_file_bytes(path("RES.DB"));
  std::vector<unsigned char> clean_calendar = read_file_bytes(path("CALENDAR.DB"));
  int damaged = 0;
  // Write 1 is SYS.CFG's counter (taken again at once); then come the
  // written-back pages of RES.DB and of CALENDAR.DB.
  for (int n = 2; n <= 3; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    shots.clear();
    // Bz goes between Bob (page 0) and Cy (page 0) from a record on page 1.
    script(Keys{KEY_INS} + text("Bz") + Keys{KEY_TAB} + text("A") + Keys{KEY_F6}, {Keys{KEY_ESC}});
    // The five people were flushed above, so the count starts with the writes of this one
    // addition.
    fault_fail_nth_write(n);
    run_browser();
    fault_reset();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].shows("Disk Write Error - Changes Not Saved"));
    std::string copy = snapshot();
    PeopleCheck check;
    PeopleCheckOutcome found = check_resource_file(copy.c_str(), &check);
    // A round may leave either file sound, depending on which write failed, so damage is counted
    // and not demanded. The total after the loop shows that at least one repair was really put to
    // work.
    if (found == PEOPLE_DAMAGED) {
      ++damaged;
      EXPECT_EQ(repair_resource_file(copy.c_str(), &check), PEOPLE_SOUND) << check.message;
    }
    if (check_calendar_file(copy.c_str(), &check) == PEOPLE_DAMAGED) {
      ++damaged;
      EXPECT_EQ(repair_calendar_file(copy.c_str(), clock_today().year, &check), PEOPLE_SOUND) << check.message;
    }
    // Both files are checked again after both repairs, as mending one must not upset the other.
    EXPECT_EQ(check_resource_file(copy.c_str(), &check), PEOPLE_SOUND) << check.message;
    EXPECT_EQ(check_calendar_file(copy.c_str(), &check), PEOPLE_SOUND) << check.message;
    // Back to the five people for the next round.
    resource_close(&resources);
    calendar_close(&calendar);
    write_file_bytes(path("RES.DB"), clean);
    write_file_bytes(path("CALENDAR.DB"), clean_calendar);
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  }
  EXPECT_GT(damaged, 0);  // a person whose calendar year never reached the disk
}

// Mends spread over more pages than the caches hold, so pages are written
// while the repair walks: a refused write stops the repair with a failure,
// and a second repair mends what the first left.
TEST_F(Personnel, ARepairWhoseWriteFailsSaysSoAndASecondRepairMendsIt) {
  for (int i = 0; i < 24; ++i) {
    char name[8];
    snprintf(name, sizeof name, "P%02d", i);
    int record = add_person("A", name);
    ResourceRecord person;
    ASSERT_EQ(resource_read(&resources, record, &person), 0);
    int head = calendar_new_chain(&calendar, clock_today().year);
    ASSERT_GT(head, 0);
    person.calendar_head = static_cast<int16_t>(head);
    // Each person carries one damage per file: the cleared flag in RES.DB, and in CALENDAR.DB a
    // first year whose previous link names record 0. One setup therefore serves both repairs.
    person.flags &= static_cast<unsigned char>(~RESOURCE_STORED);
    ASSERT_EQ(resource_write(&resources, record, &person), 0);
    CalendarYear year;
    ASSERT_EQ(calendar_read_year(&calendar, head, &year), 0);
    year.previous = 0;
    ASSERT_GE(record_file_write(calendar.file, static_cast<uint16_t>(head), &year, KEEP_FLAG), 0);
  }
  flush_all();
  calendar_close(&calendar);
  resource_close(&resources);
  const std::vector<unsigned char> resource_bytes = read_file_bytes(path("RES.DB"));
  const std::vector<unsigned char> calendar_bytes = read_file_bytes(path("CALENDAR.DB"));
  PeopleCheck check;
  ASSERT_EQ(check_resource_file(dir.c_str(), &check), PEOPLE_DAMAGED);
  ASSERT_EQ(check_calendar_file(dir.c_str(), &check), PEOPLE_DAMAGED);
  struct Repair {
    const char *what;
    PeopleCheckOutcome (*repair)(const char *, PeopleCheck *);
  } repairs[] = {{"RES.DB", repair_resource_file},
                 {"CALENDAR.DB", [](const char *directory, PeopleCheck *result) {
                    // The calendar repair also takes the current year. A lambda that captures
                    // nothing converts to a plain function pointer, so both repairs fit the same
                    // two-argument field.
                    return repair_calendar_file(directory, clock_today().year, result);
                  }}};
  for (const Repair &repair : repairs) {
    int refused = 0;
    for (int n = 1; n <= 6; ++n) {
      SCOPED_TRACE(std::string(repair.what) + ": write " + std::to_string(n) + " fails");
      // Both files are put back for each n, since the round before ended with a mended file that
      // would leave nothing to write.
      write_file_bytes(path("RES.DB"), resource_bytes);
      write_file_bytes(path("CALENDAR.DB"), calendar_bytes);
      fault_fail_nth_write(n);
      PeopleCheckOutcome first = repair.repair(dir.c_str(), &check);
      fault_reset();
      // A repair that needs fewer than n writes never meets the fault and may succeed, so a
      // refusal is not required in each round but at least once for each file.
      if (first != PEOPLE_SOUND) {
        ++refused;
        EXPECT_NE(strstr(check.message, "could not be written"), nullptr) << check.message;
      }
      // Nothing is restored in between: the second repair starts from whatever the first had
      // written when it stopped.
      EXPECT_EQ(repair.repair(dir.c_str(), &check), PEOPLE_SOUND) << check.message;
    }
    EXPECT_GT(refused, 0) << repair.what;
  }
}

// A write that failed before leaves CALENDAR.DB refusing changes: deleting a
// person then says so and keeps the person, and a purge says so too.
TEST_F(Personnel, ADeleteOrPurgeWhoseCalendarCannotChangeIsShownAndKeepsThePeople) {
  // The company chain 2025, 2026 (a year to purge); Ann with a chain.
  CalendarYear first;
  ASSERT_EQ(calendar_read_year(&calendar, COMPANY_HEAD, &first), 0);
  new_company_year(&first, 2025, 0);
  ASSERT_GE(record_file_write(calendar.file, COMPANY_HEAD, &first, KEEP_FLAG), 0);
  append_year(COMPANY_HEAD, 2026);
  int ann = add_person("A", "Ann");
  int bob = add_person("A", "Bob");
  ResourceRecord person;
  ASSERT_EQ(resource_read(&resources, ann, &person), 0);
  person.calendar_head = static_cast<int16_t>(calendar_new_chain(&calendar, clock_today().year));
  ASSERT_EQ(resource_write(&resources, ann, &person), 0);
  flush_all();
  // Brings the handle into the refusing state without altering the calendar: the head year is
  // written back unchanged so that there is something to write, and that write is then made to
  // fail. The file's content stays as it was, so the later checks can still expect it to be sound.
  auto refuse_changes = [this] {
    CalendarYear year;
    ASSERT_EQ(calendar_read_year(&calendar, COMPANY_HEAD, &year), 0);
    ASSERT_GE(record_file_write(calendar.file, COMPANY_HEAD, &year, KEEP_FLAG), 0);
    fault_fail_nth_write(1);
    ASSERT_NE(record_file_write_back(calendar.file), 0);
    fault_reset();
  };
  refuse_changes();
  // Home goes to the first person, Ann, who has a calendar chain that would have to be deleted
  // along with her.
  script({KEY_HOME, KEY_DEL, 'Y'}, {Keys{KEY_ESC}});
  run_browser();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Disk Write Error - Changes Not Saved"));
  EXPECT_EQ(people(), (std::vector<std::string>{"Ann#" + std::to_string(ann), "Bob#" + std::to_string(bob)}));
  PeopleCheck check;
  EXPECT_EQ(checked(check_resource_file, &check), PEOPLE_SOUND) << check.message;
  EXPECT_EQ(checked(check_calendar_file, &check), PEOPLE_SOUND) << check.message;

  // The checks above closed and reopened the files, so the refusing state has to be set up again
  // on the new handle.
  refuse_changes();
  shots.clear();
  script({'Y'}, {Keys{}});
  purge_calendars();
  bool shown = false;
  for (const ScreenShot &shot : shots) shown = shown || shot.shows("Disk Write Error - Changes Not Saved");
  EXPECT_TRUE(shown);
  EXPECT_EQ(checked(check_calendar_file, &check), PEOPLE_SOUND) << check.message;
  // The years are the company's 2025 and 2026 and Ann's 2026; a purge that went through would have
  // left 2.
  EXPECT_EQ(check.years, 3);  // nothing was purged
}

TEST_F(Personnel, AFailedSaveOfAMonthLeavesTheStoredMonthAsItWas) {
  flush_all();
  std::vector<unsigned char> before = read_file_bytes(path("CALENDAR.DB"));
  // h marks 1 January as a holiday, Esc brings up the save question, and Y there starts the save
  // whose first write fails. The second shot is the error message, which Esc leaves.
  script({'h', KEY_ESC}, {Keys{'Y'}, Keys{KEY_ESC}});
  fault_fail_nth_write(1);
  company_calendar();
  fault_reset();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[1].shows("Disk Write Error - Changes Not Saved"));
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), before);
}

// The n-th write, sync or rename of a purge failing: the failure is shown,
// CALENDAR.DB keeps every byte, no scratch copy stays and the handle goes on
// with the calendar as it was; the first n past the purge's calls purges
// through the same handle. A stale copy from a killed purge is no obstacle.
TEST_F(Personnel, APurgeWhoseWriteSyncOrRenameFailsLeavesTheCalendarAsItWas) {
  int ann_head = two_chains_to_purge();
  const std::vector<int> company_years = {2024, 2025, 2026}, ann_years = {2025, 2026}, purged = {2026};
  std::vector<unsigned char> before = read_file_bytes(path("CALENDAR.DB"));
  const struct {
    const char *kind;
    void (*fail)(int);
  } kinds[] = {{"write", fault_fail_nth_write}, {"sync", fault_fail_nth_sync}, {"rename", fault_fail_nth_rename}};
  for (const auto &kind : kinds) {
    write_file_bytes(path("CALENDAR.DB$"), {'o', 'l', 'd'});
    int failures = 0;
    // n grows until a purge shows no error, which means it needed fewer than n calls of this kind
    // and went through. The bound of 100 ends the loop if that never happens.
    for (int n = 1; n < 100; ++n) {
      SCOPED_TRACE(std::string(kind.kind) + " " + std::to_string(n));
      shots.clear();
      script({'Y'}, {Keys{}});
      kind.fail(n);
      purge_calendars();
      fault_reset();
      bool shown = false;
      for (const ScreenShot &shot : shots) shown = shown || shot.shows("Disk Write Error - Changes Not Saved");
      if (!shown) break;
      ++failures;
      EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), before);
      EXPECT_FALSE(scratch_copy_left());
      // The years are read through the same handle that the failed purge used, so this covers the
      // program's own view as well as the bytes on disk.
      EXPECT_EQ(chain_years(COMPANY_HEAD), company_years);
      EXPECT_EQ(chain_years(ann_head), ann_years);
    }
    SCOPED_TRACE(kind.kind);
    EXPECT_GT(failures, 0);
    EXPECT_EQ(chain_years(COMPANY_HEAD), purged);
    EXPECT_EQ(chain_years(ann_head), purged);
    EXPECT_FALSE(scratch_copy_left());
    PeopleCheck check;
    EXPECT_EQ(checked(check_calendar_file, &check), PEOPLE_SOUND) << check.message;
    // The purge that succeeded has cut the chains, so the next kind needs the old bytes back. With
    // them ann_head is a valid head again, as it is the same record in the same file.
    calendar_close(&calendar);
    write_file_bytes(path("CALENDAR.DB"), before);
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
  }
}

// A purge killed before any one of its changes leaves a sound calendar
// with every chain as it was or every chain purged, and a scratch copy that
// the next open removes.
TEST_F(Personnel, APurgeKilledAtAnyChangeIsWholeOrNothing) {
  int ann_head = two_chains_to_purge();
  const std::vector<int> company_years = {2024, 2025, 2026}, ann_years = {2025, 2026}, purged = {2026};
  std::vector<unsigned char> before = read_file_bytes(path("CALENDAR.DB"));
  // Both files are closed before the fork, so parent and child share no handle and the child can
  // open them for itself.
  calendar_close(&calendar);
  resource_close(&resources);
  int kills = 0, copies_left = 0;
  for (int n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    write_file_bytes(path("CALENDAR.DB"), before);
    pid_t child = fork();
    if (child == 0) {
      // Status 2 marks a failed opening. The parent accepts just 0 and FAULT_STOP_STATUS, so such
      // a child fails the test and is not taken for a killed purge.
      if (calendar_open(&calendar, data_directory, clock_today().year, answer_no) != CALENDAR_OPENED ||
          resource_open(&resources, data_directory) != nullptr)
        _exit(2);
      keys({'Y'});
      // Armed after the files are open, so that the changes counted are the purge's and not those
      // of opening.
      fault_stop_at_nth_change(n);
      purge_calendars();
      // _exit ends the child without running destructors or exit handlers, so it does not tear
      // down the fixture that the parent still uses.
      _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == FAULT_STOP_STATUS) << code;
    PeopleCheck check;
    // The check comes before the reopening, because opening removes the scratch copy and this has
    // to judge what the stopped purge itself left.
    EXPECT_EQ(check_calendar_file(dir.c_str(), &check), PEOPLE_SOUND) << check.message;
    if (scratch_copy_left()) ++copies_left;
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, answer_no), CALENDAR_OPENED);
    EXPECT_FALSE(scratch_copy_left());
    std::vector<int> company = chain_years(COMPANY_HEAD), ann = chain_years(ann_head);
    bool as_it_was = company == company_years && ann == ann_years;
    bool whole = company == purged && ann == purged;
    // One chain purged and the other not is a failure. The old state counts only for a stopped
    // child: one that ended with 0 must have purged both chains.
    EXPECT_TRUE(whole || (as_it_was && code != 0));
    calendar_close(&calendar);
    // Status 0 means the purge made fewer than n changes and ran to its end, so every stopping
    // point has been tried.
    if (code == 0) break;
    ++kills;
  }
  EXPECT_GT(kills, 0);
  // Shows that at least one stop fell while the scratch copy existed; otherwise its removal by the
  // next open would not have been tested.
  EXPECT_GT(copies_left, 0);
}

}  // namespace
