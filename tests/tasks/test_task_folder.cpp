// The task folder file: a new folder's bytes, opening held or impossible
// folders, the sort comparison, the seven lists under many inserts and
// removals, and the derived status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "tasks/reindex.h"
#include "tasks/screens/task_colours.h"
#include "tasks/task_folder.h"
#include "tasks/task_state.h"
#include "data_dir_fixture.h"
#include "folder_fixture.h"
#include "held_file.h"
#include "test_support.h"

namespace {

// Drives the task folder code through real files in a per-test data directory, then checks the
// outcome in the raw bytes, by reading records back or by walking the lists. Most tests use the
// fixture's own folder, whose read_task sets folder.current_record and whose link calls work on
// that record, so a test sets it before linking. One later test opens its own handle and calls the
// global functions, which take the record number instead. In the usual order a record is
// allocated, written and then linked; removal unlinks it before the record is deleted.
class FolderFile : public DataDirTest, public FolderFixture {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up only returns from that function, so this wrapper is what
    // stops the test from going on without its directory.
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    directory = data_directory;
    // Start-up loads the settings before it opens the default folder.
    ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  }
  void TearDown() override {
    // Closed while the base fixture is still standing. Tests that end with no folder open, such as
    // those where the open is refused, pass through here too.
    close_task_folder();
    DataDirTest::TearDown();
  }
};

// Fills a field the way the folder stores text: padded with spaces and ended by a zero in its last
// byte. In a seven-byte date field "0101" becomes "0101", two spaces and the zero; text longer
// than width - 1 is cut, and an empty text leaves only spaces.
void set_text(char *field, int width, const char *text) {
  memset(field, ' ', width - 1);
  memcpy(field, text, std::min<size_t>(strlen(text), width - 1));
  field[width - 1] = 0;
}
// The width comes from sizeof, so the field must be a char array; a pointer would give the size of
// the pointer.
#define SET(task, field, text) set_text((task).field, sizeof (task).field, text)

// A blank task has the same contents as the header record: spaces in the text fields and zeros for
// the number and the links.
TaskRecord blank_task() {
  TaskRecord task;
  init_header_record(&task);
  return task;
}

// Decodes slot n of a folder file's bytes.
TaskRecord decode_slot(const std::vector<unsigned char> &bytes, int n) {
  // A slot is 184 bytes: one plain flag byte, then the body XORed with the key. The key's starting
  // point moves on by one for each slot of a page, so body byte 0 of slot 1 is at 8 + 184 + 1 =
  // 193 and uses key byte 1. The 8 skipped at the front is the file header.
  TaskRecord task;
  unsigned char *body = reinterpret_cast<unsigned char *>(&task);
  for (int j = 0; j < TASK_BODY_SIZE; ++j)
    body[j] = bytes[8 + n * 184 + 1 + j] ^ static_cast<unsigned char>(BODY_KEY[((n % 8) + j) % 22]);
  return task;
}

TEST_F(FolderFile, NewDefaultFolderHoldsTheHeaderRecordOnly) {
  // No such folder exists yet, so this call creates it. It takes the code AAA from the
  // configuration and moves the next code on to AAB.
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  EXPECT_STREQ(folder.name, "INBASKET");
  EXPECT_STREQ(today, "030526");
  EXPECT_STREQ(systems_prompt, "Systems Affected: [_______________]");
  EXPECT_STREQ(folder.header.folder_code, "AAA");
  EXPECT_STREQ(config.next_folder_code, "AAB");
  // Closed before the bytes are read, so that they are what a finished session leaves on disk.
  ASSERT_EQ(close_task_folder(), 0);

  std::vector<unsigned char> bytes = read_file_bytes(path("INBASKET.TSK"));
  // The file header of 8 bytes and one page of 8 slots, 8 * 184 = 1472.
  ASSERT_EQ(bytes.size(), 8u + 1472u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
            (std::vector<unsigned char>{0, 0, 0, 0, 'A', 'A', 'A', 0}));
  // The flag bytes are not XORed, so they can be read directly: slot 0 is in use and the other
  // seven are free. The last flag is at 8 + 7 * 184 = 1296.
  EXPECT_EQ(bytes[8], 1);
  for (int n = 1; n < 8; ++n) EXPECT_EQ(bytes[8 + n * 184], 0) << n;

  TaskRecord header = decode_slot(bytes, 0);
  const unsigned char *body = reinterpret_cast<const unsigned char *>(&header);
  // Offsets of the zeros that end the text fields. Those at 128, 135, 142 and 149 are 7 apart: six
  // characters and the zero.
  const std::vector<int> nuls = {13, 15, 22, 30, 32, 45, 62, 112, 120, 128, 135, 142, 149};
  EXPECT_EQ(body[0], 0);
  for (int i = 1; i <= 150; ++i) {
    bool nul = std::find(nuls.begin(), nuls.end(), i) != nuls.end();
    EXPECT_EQ(body[i], nul ? 0 : ' ') << "offset " << i;
  }
  // The binary tail is all zero. A link of 0 marks the end of a list, so the seven lists of a new
  // folder start out empty.
  for (int i = 151; i < 183; ++i) EXPECT_EQ(body[i], 0) << "offset " << i;

  // Opening it again takes no new folder code.
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  EXPECT_STREQ(folder.header.folder_code, "AAA");
  EXPECT_STREQ(config.next_folder_code, "AAB");
  // The memo name is the folder code followed by the task number, here 0 written as five digits.
  EXPECT_STREQ(task_memo_name(&header), "AAA00000");
}

TEST_F(FolderFile, CreatedFolderFileIsClosedAndNotOverwritten) {
  ASSERT_EQ(create_task_folder_file(data_directory, "PROJ1", "ABC"), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("PROJ1.TSK"));
  ASSERT_EQ(bytes.size(), 8u + 1472u);
  // Four bytes are compared, so the zero after the code is checked as well.
  EXPECT_EQ(memcmp(bytes.data() + 4, "ABC", 4), 0);
  // The second call passes a different code, so an overwrite would show in the bytes compared
  // next.
  EXPECT_EQ(create_task_folder_file(data_directory, "PROJ1", "ABD"), -1);
  EXPECT_EQ(read_file_bytes(path("PROJ1.TSK")), bytes);
  // A creation whose first page cannot be written leaves no half-made folder.
  fault_fail_nth_write(2);  // the header is the first write, the page the second
  EXPECT_EQ(create_task_folder_file(data_directory, "PROJ2", "ABE"), -1);
  fault_reset();
  EXPECT_FALSE(file_exists(path("PROJ2.TSK")));
}

TEST_F(FolderFile, FolderHeldByAnotherCopyIsNeitherOpenedNorReplaced) {
  // The code QRS differs from AAA, the next one to be given out. If the held folder were taken for
  // a missing one and created anew, its header bytes would change.
  ASSERT_EQ(create_task_folder_file(data_directory, "INBASKET", "QRS"), 0);
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  HeldFile held(dir, "INBASKET.TSK");
  ASSERT_TRUE(held.holding);
  EXPECT_EQ(open_default_folder("INBASKET"), -1);
  EXPECT_EQ(folder.open_failure, OPEN_FAILED_HELD);
  EXPECT_EQ(folder.file, nullptr);
  EXPECT_STREQ(config.next_folder_code, "AAA");  // no code was taken
  held.let_go();
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
}

TEST_F(FolderFile, FolderThatCannotBeCreatedFails) {
  std::string missing = dir + "/missing";
  // The directory itself does not exist, so the folder can be neither opened nor created there.
  directory = missing.c_str();
  EXPECT_EQ(open_default_folder("INBASKET"), -1);
  EXPECT_NE(folder.open_failure, OPEN_FAILED_NONE);
  EXPECT_EQ(folder.file, nullptr);
}

TEST_F(FolderFile, FolderWithoutItsHeaderRecordIsRefusedAndKept) {
  // A header and no page, and a page whose record 0 is free: both damaged.
  std::vector<unsigned char> no_page = {0, 0, 0, 0, 'Q', 'R', 'S', 0};
  std::vector<unsigned char> free_head = no_page;
  // Growing the header with zeros makes a page of full size whose flags are all 0, so record 0
  // counts as free.
  free_head.resize(8 + 1472, 0);
  for (const auto &bytes : {no_page, free_head}) {
    // Damage must not be treated as absence: open_default_folder creates a missing folder, and
    // doing so here would replace the user's file.
    write_file_bytes(path("INBASKET.TSK"), bytes);
    EXPECT_EQ(open_default_folder("INBASKET"), -1);
    EXPECT_EQ(folder.open_failure, OPEN_FAILED_OTHER);
    EXPECT_EQ(folder.file, nullptr);
    EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), bytes);
    // open_task_folder takes the name from folder.name, so it is set again before the second way
    // of opening is tried.
    strcpy(folder.name, "INBASKET");
    EXPECT_EQ(open_task_folder(), -1);
  }
}

TEST_F(FolderFile, ReadSetsCurrentRecordAndWriteKeepsTheFlag) {
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  int r = record_file_allocate(folder.file);
  // Record 0 is the header record, so the first one allocated in a new folder is 1.
  ASSERT_EQ(r, 1);
  TaskRecord task = blank_task();
  ASSERT_NE(record_file_write(folder.file, r, &task, RECORD_IN_USE | TASK_TAGGED), -1);
  SET(task, description, "changed");
  // write_task is given no flags. It keeps those already on the record and returns them, so a
  // tagged task stays tagged when its text changes.
  EXPECT_EQ(write_task(r, &task), RECORD_IN_USE | TASK_TAGGED);
  // Set to another record first, so that the change made by read_task can be seen.
  folder.current_record = 0;
  TaskRecord back;
  EXPECT_EQ(read_task(r, &back), RECORD_IN_USE | TASK_TAGGED);
  EXPECT_EQ(folder.current_record, r);
  EXPECT_EQ(memcmp(&back, &task, sizeof task), 0);
  // One page holds records 0 to 7. A failed read returns -1 and leaves current_record as it was.
  EXPECT_EQ(read_task(8, &back), -1);  // past the only page
  EXPECT_EQ(folder.current_record, r);
}

TEST_F(FolderFile, SortComparisonFollowsEachOrdersKeys) {
  // Dates are month, day, year and compare as days, not as text: 010226 is after 123125 although
  // its text is smaller, and 010100 is after 123199. A blank or impossible date sorts after the
  // real ones, and two such dates are equal.
  struct Case {
    const char *name;
    int order;
    void (*a)(TaskRecord &);
    void (*b)(TaskRecord &);
    // 1 only when a sorts strictly after b; equal keys give 0. With "bob" priority 1 against "BOB"
    // priority 2 the names tie and 1 is before 2, so the answer is 0; a comparison that minded
    // case would give 1. For "net" 9 against "NET" 1 in the systems order, 0 shows that priority
    // does not break the tie.
    int a_after_b;
  } cases[] = {
      {"priority decides", SORT_PRIORITY, [](TaskRecord &t) { SET(t, priority, "2"); },
       [](TaskRecord &t) { SET(t, priority, "1"); }, 1},
      {"equal priority: deadline", SORT_PRIORITY,
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "010226"); },
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "123125"); }, 1},
      {"no deadline sorts last", SORT_PRIORITY,
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "      "); },
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "123179"); }, 1},
      {"equal keys: not after", SORT_PRIORITY,
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "0101"); },
       [](TaskRecord &t) { SET(t, priority, "1"); SET(t, deadline, "xx"); }, 0},
      {"name ignores case", SORT_NAME,
       [](TaskRecord &t) { SET(t, assigned_to, "bob"); SET(t, priority, "1"); },
       [](TaskRecord &t) { SET(t, assigned_to, "BOB"); SET(t, priority, "2"); }, 0},
      {"name then priority", SORT_NAME,
       [](TaskRecord &t) { SET(t, assigned_to, "ann"); SET(t, priority, "3"); },
       [](TaskRecord &t) { SET(t, assigned_to, "ANN"); SET(t, priority, "2"); }, 1},
      {"name, priority, deadline", SORT_NAME,
       [](TaskRecord &t) { SET(t, assigned_to, "ANN"); SET(t, priority, "2"); SET(t, deadline, "020126"); },
       [](TaskRecord &t) { SET(t, assigned_to, "ANN"); SET(t, priority, "2"); SET(t, deadline, "013126"); }, 1},
      {"name first", SORT_NAME,
       [](TaskRecord &t) { SET(t, assigned_to, "ANN"); SET(t, priority, "9"); },
       [](TaskRecord &t) { SET(t, assigned_to, "BOB"); SET(t, priority, "1"); }, 0},
      {"task number unsigned", SORT_TASK, [](TaskRecord &t) { t.task_number = 0x80000000u; },
       [](TaskRecord &t) { t.task_number = 1; }, 1},
      {"date reported by day number", SORT_DATE, [](TaskRecord &t) { SET(t, date_reported, "010100"); },
       [](TaskRecord &t) { SET(t, date_reported, "123199"); }, 1},
      {"deadline", SORT_DEADLINE, [](TaskRecord &t) { SET(t, deadline, "022900"); },
       [](TaskRecord &t) { SET(t, deadline, "022993"); }, 0},  // 022993 is not a date
      {"systems text, no tie-break", SORT_SYSTEMS,
       [](TaskRecord &t) { SET(t, systems_affected, "net"); SET(t, priority, "9"); },
       [](TaskRecord &t) { SET(t, systems_affected, "NET"); SET(t, priority, "1"); }, 0},
      {"systems text", SORT_SYSTEMS, [](TaskRecord &t) { SET(t, systems_affected, "PAYROLL"); },
       [](TaskRecord &t) { SET(t, systems_affected, "NET"); }, 1},
      {"start date", SORT_START, [](TaskRecord &t) { SET(t, start_date, "030526"); },
       [](TaskRecord &t) { SET(t, start_date, "030426"); }, 1},
  };
  for (const Case &c : cases) {
    TaskRecord a = blank_task(), b = blank_task();
    c.a(a);
    c.b(b);
    EXPECT_EQ(task_sorts_after(&a, &b, c.order), c.a_after_b) << c.name;
  }
}

// Walks list k from the header record, checking the back links.
std::vector<int> walk_list(FolderFixture &fx, int k) {
  // Reading through the fixture moves folder.current_record, so a caller that links afterwards has
  // to set it again.
  std::vector<int> records;
  TaskRecord task;
  EXPECT_NE(fx.read_task(0, &task), -1);
  int previous = 0;
  int link = task.next_link[k];
  // The bound ends the walk if damaged links form a ring. The walk then stops with link above 0,
  // which the last check reports, as it does the -1 of an unlinked record.
  while (link > 0 && records.size() < 10000) {
    EXPECT_NE(fx.read_task(link, &task), -1);
    // The first record of a list points back to 0, the header record.
    EXPECT_EQ(int{task.prev_link[k]}, previous) << "list " << k << " record " << link;
    records.push_back(link);
    previous = link;
    link = task.next_link[k];
  }
  EXPECT_EQ(link, 0);
  return records;
}

// The tables repeat values and mix case, blanks and impossible dates, so that many tasks tie and
// the order among equals is tested too.
const char *const PRIORITIES[] = {"1", "2", "3", " ", "1"};
const char *const NAMES[] = {"ANN", "ann", "BOB", "TBD", ""};
const char *const DATES[] = {"010526", "123125", "022900", "      ", "13xx26", "010526", "030526"};
const char *const SYSTEMS[] = {"NET", "net", "PAYROLL", ""};

TaskRecord random_task(std::mt19937 &rng) {
  // Taking the table by reference keeps its array type, which sizeof needs to count the entries.
  auto pick = [&](auto &table) { return table[rng() % (sizeof table / sizeof table[0])]; };
  TaskRecord task = blank_task();
  SET(task, priority, pick(PRIORITIES));
  SET(task, assigned_to, pick(NAMES));
  SET(task, systems_affected, pick(SYSTEMS));
  SET(task, date_reported, pick(DATES));
  SET(task, deadline, pick(DATES));
  SET(task, start_date, pick(DATES));
  // Only the numbers 0 to 5 occur, so the task number order has ties as well.
  task.task_number = rng() % 6;
  return task;
}

TEST_F(FolderFile, SevenListsStaySortedThroughInsertsAndRemovals) {
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  // A fixed seed gives the same steps on each run, so a failure can be repeated.
  std::mt19937 rng(20260305);
  // The test's own model of a linked task; inserted is the step at which it was added and settles
  // the order among equal keys.
  struct Live {
    int record;
    long inserted;
    TaskRecord task;
  };
  std::vector<Live> live;
  for (long step = 0; step < 900; ++step) {
    // About one step in three removes a task, so the lists grow to roughly 300 tasks over the 900
    // steps.
    bool remove = !live.empty() && rng() % 3 == 0;
    if (remove) {
      size_t i = rng() % live.size();
      int r = live[i].record;
      TaskRecord task;
      // Read afresh because later inserts and removals change a record's links in the file; the
      // copy kept in live may be stale. The read also makes r the current record, which the unlink
      // works on.
      ASSERT_NE(read_task(r, &task), -1);
      task_unlink_all(&task);
      TaskRecord back;
      read_task(r, &back);
      for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
        // An unlinked record holds -1 in both directions, distinct from 0, which means the header
        // record or the end of a list.
        EXPECT_EQ(int{back.next_link[k]}, -1);
        EXPECT_EQ(int{back.prev_link[k]}, -1);
      }
      // Deleted only after unlinking; otherwise its neighbours would still lead to a free record.
      ASSERT_EQ(record_file_delete(folder.file, r), 1);
      live.erase(live.begin() + i);
    } else {
      int r = record_file_allocate(folder.file);
      ASSERT_GT(r, 0);
      TaskRecord task = random_task(rng);
      ASSERT_NE(write_task(r, &task), -1);
      folder.current_record = r;
      task_link_all(&task);
      EXPECT_EQ(folder.current_record, r);
      live.push_back({r, step, task});
    }
    // The full comparison runs at steps 49, 99 and so on up to 899.
    if (step % 50 != 49) continue;
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
      // Expected: ascending by the order's keys, later insertions first among equals.
      std::vector<Live> expected = live;
      // Newest first, then a stable sort by the keys, which leaves equal tasks in that order.
      // Priorities 2, 1, 1 added at steps 0, 1, 2 are expected as steps 2, 1, 0.
      std::sort(expected.begin(), expected.end(), [](const Live &a, const Live &b) { return a.inserted > b.inserted; });
      std::stable_sort(expected.begin(), expected.end(),
                       [k](const Live &a, const Live &b) { return task_sorts_after(&b.task, &a.task, k) != 0; });
      std::vector<int> records;
      for (const Live &e : expected) records.push_back(e.record);
      ASSERT_EQ(walk_list(*this, k), records) << "order " << k << " after step " << step;
    }
  }
  TaskRecord header;
  read_task(0, &header);
  // The lists are not rings: the header's back link stays 0 and does not hold the last record.
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) EXPECT_EQ(int{header.prev_link[k]}, 0);
}

TEST_F(FolderFile, SingleListLinkAndUnlink) {
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  int records[3];
  const char *priorities[] = {"2", "1", "3"};
  for (int i = 0; i < 3; ++i) {
    records[i] = record_file_allocate(folder.file);
    TaskRecord task = blank_task();
    SET(task, priority, priorities[i]);
    write_task(records[i], &task);
    folder.current_record = records[i];
    task_link(&task, SORT_PRIORITY);
  }
  // Priority 2 goes in first, 1 goes ahead of it and 3 behind it, so the inserts cover an empty
  // list, the head and the tail.
  EXPECT_EQ(walk_list(*this, SORT_PRIORITY), (std::vector<int>{records[1], records[0], records[2]}));
  EXPECT_TRUE(walk_list(*this, SORT_TASK).empty());
  TaskRecord task;
  read_task(records[0], &task);
  task_unlink(&task, SORT_PRIORITY);
  EXPECT_EQ(walk_list(*this, SORT_PRIORITY), (std::vector<int>{records[1], records[2]}));
  // Each record is read again before it is unlinked, since the removal before it changed its
  // neighbours' links. The removals take the middle, then the head, then the sole record left.
  read_task(records[1], &task);
  task_unlink(&task, SORT_PRIORITY);
  read_task(records[2], &task);
  task_unlink(&task, SORT_PRIORITY);
  EXPECT_TRUE(walk_list(*this, SORT_PRIORITY).empty());
}

TEST_F(FolderFile, InsertingIntoDamagedCyclicListEnds) {
  ASSERT_EQ(open_default_folder("INBASKET"), 0);
  int a = record_file_allocate(folder.file);
  int b = record_file_allocate(folder.file);
  TaskRecord task = blank_task();
  SET(task, priority, "1");
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) task.next_link[k] = static_cast<int16_t>(b);
  write_task(a, &task);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) task.next_link[k] = static_cast<int16_t>(a);
  write_task(b, &task);
  TaskRecord header;
  read_task(0, &header);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) header.next_link[k] = static_cast<int16_t>(a);
  write_task(0, &header);
  int c = record_file_allocate(folder.file);
  TaskRecord last = blank_task();
  // Priority 9 sorts after both tasks of priority 1, so the search for its place in the priority
  // list finds no stopping point in the ring.
  SET(last, priority, "9");
  folder.current_record = c;
  task_link_all(&last);  // must return although a and b point at each other
  // Only the return and the current record are checked; where the new task lands in a damaged list
  // is left open.
  EXPECT_EQ(folder.current_record, c);
}

TEST_F(FolderFile, StatusFollowsTheDates) {
  memcpy(today, "030526", 7);
  // A valid completion date decides first, then a deadline before today, then a start after today.
  // With deadline 010126 and start 030626 the task is late, not pending.
  struct Case {
    const char *name;
    const char *completed, *deadline, *start;
    const char *status, *marker;
  } cases[] = {
      {"no dates", "      ", "      ", "      ", "OPEN   ", " O "},
      {"deadline today", "      ", "030526", "      ", "OPEN   ", " O "},
      {"deadline yesterday", "      ", "030426", "      ", "LATE !!", " ! "},
      {"closed and past deadline", "030126", "010126", "      ", "CLOSED ", " C "},
      {"starts tomorrow", "      ", "123126", "030626", "PENDING", " P "},
      {"starts tomorrow, deadline past", "      ", "010126", "030626", "LATE !!", " ! "},
      {"started today", "      ", "      ", "030526", "OPEN   ", " O "},
      {"invalid start never pending", "      ", "      ", "99 9  ", "OPEN   ", " O "},
      {"invalid completion is not closed", "12/1  ", "      ", "      ", "OPEN   ", " O "},
  };
  for (const Case &c : cases) {
    TaskRecord task = blank_task();
    SET(task, date_completed, c.completed);
    SET(task, deadline, c.deadline);
    SET(task, start_date, c.start);
    EXPECT_STREQ(task_status(&task, 0), c.status) << c.name;
    EXPECT_STREQ(status_marker(&task, 0), c.marker) << c.name;
  }
  // A deadline of today is late the next day.
  TaskRecord task = blank_task();
  SET(task, deadline, "030526");
  // Only today changes, not the record: the status is worked out from the dates at each call.
  memcpy(today, "030626", 7);
  EXPECT_STREQ(task_status(&task, 0), "LATE !!");
}

// On a handle, reads leave folder.current_record alone and linking uses the record
// number it is given. A write that fails in the middle of a re-link reaches
// the caller, later changes are refused, and the list rebuild mends the lists.
TEST_F(FolderFile, FailedWriteDuringARelinkIsReportedAndTheRebuildMendsIt) {
  ASSERT_EQ(task_folder_create(data_directory, "JOBS", "AAB"), 0);
  // This local handle hides the fixture's folder, and the :: on the calls below picks the global
  // functions over the fixture's members of the same name.
  TaskFolder folder;
  task_folder_init(&folder);
  ASSERT_EQ(task_folder_open(&folder, data_directory, "JOBS"), 0);
  std::mt19937 rng(5);
  const int TASKS = 100;  // more pages than the cache holds
  for (int i = 0; i < TASKS; ++i) {
    int r = record_file_allocate(folder.file);
    ASSERT_GT(r, 0);
    TaskRecord task = random_task(rng);
    ASSERT_NE(::write_task(&folder, r, &task), -1);
    ASSERT_EQ(::task_link_all(&folder, r, &task), 0);
  }
  folder.header.task_count = TASKS;
  // Written out before the fault is armed, so the filling of the folder leaves no page waiting and
  // the failing write belongs to the new task.
  ASSERT_EQ(task_folder_flush(&folder), 0);

  folder.current_record = 7;
  TaskRecord task;
  ASSERT_NE(::read_task(&folder, 50, &task), -1);
  EXPECT_EQ(folder.current_record, 7);

  int r = record_file_allocate(folder.file);
  TaskRecord added = random_task(rng);
  // This write must succeed first, so that the record exists in full and the failure falls in the
  // linking.
  ASSERT_NE(::write_task(&folder, r, &added), -1);
  fault_fail_nth_write(1);  // the first page written back to make room
  EXPECT_EQ(::task_link_all(&folder, r, &added), -1);
  fault_reset();
  EXPECT_EQ(::write_task(&folder, r, &added), -1);  // refused until written back
  ASSERT_EQ(task_folder_flush(&folder), 0);
  // The count comes from the records in use, not from the broken lists or the header's count of
  // 100, so the half-linked task is included: 101.
  EXPECT_EQ(rebuild_folder_lists(&folder), TASKS + 1);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    int count = 0, previous = 0;
    TaskRecord walk;
    ASSERT_NE(::read_task(&folder, 0, &walk), -1);
    // A ring would run on to a count of 102 and fail the comparison with 101 below instead of
    // looping for ever.
    for (int link = walk.next_link[k]; link > 0 && count <= TASKS + 1; link = walk.next_link[k]) {
      ASSERT_NE(::read_task(&folder, link, &walk), -1);
      EXPECT_EQ(int{walk.prev_link[k]}, previous);
      previous = link;
      ++count;
    }
    EXPECT_EQ(count, TASKS + 1) << "order " << k;
  }
  // TearDown closes only the fixture's folder, so this handle is closed here.
  EXPECT_EQ(task_folder_close(&folder), 0);
}

TEST(TaskColours, LateTasksGetTheirAttribute) {
  // The two attributes differ in one case only, in colour without the highlight: 0xDC for the
  // status and 0x9C for the marker.
  struct Case {
    int colour, highlighted, status_attribute, marker_attribute;
  } cases[] = {{1, 1, 0xDC, 0xDC}, {1, 0, 0xDC, 0x9C}, {0, 1, 0xF0, 0xF0}, {0, 0, 0x8F, 0x8F}};
  for (const Case &c : cases) {
    EXPECT_EQ(task_status_attribute(STATE_LATE, c.colour, c.highlighted), c.status_attribute);
    EXPECT_EQ(task_marker_attribute(STATE_LATE, c.colour, c.highlighted), c.marker_attribute);
  }
  for (TaskState state : {STATE_OPEN, STATE_PENDING, STATE_CLOSED})
    for (int highlighted : {0, 1}) {
      // Attributes are byte values, so -1 cannot be mistaken for one; it says that the state has
      // no attribute of its own.
      EXPECT_EQ(task_status_attribute(state, 1, highlighted), -1);
      EXPECT_EQ(task_marker_attribute(state, 0, highlighted), -1);
    }
}

}  // namespace
