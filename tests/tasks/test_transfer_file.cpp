// Transfer files: the entry bytes the writer produces, what the reader makes
// of them (numbers, flags, memos, counts), damaged and cut-short files, and
// the rule that a failed write changes nothing.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tasks/transfer_file.h"
#include "transfer_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads a word stored low byte first, so the bytes 0E 00 give 14. Nothing checks the range: the
// caller asserts the size of the file before it asks for an offset.
uint16_t word_at(const Bytes &bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }

// Copies the record out instead of casting a pointer into the buffer, because a record may start
// at any offset, such as 187 for a second entry. The caller makes sure that a whole record follows
// `at`.
TaskRecord task_at(const Bytes &bytes, size_t at) {
  TaskRecord task;
  memcpy(&task, bytes.data() + at, sizeof task);
  return task;
}

// An entry as a writer from outside would make it.
void append_entry(Bytes *out, uint16_t kind, uint32_t number, const char *description, const char *memo = nullptr,
                  long memo_length = -1) {
  // The entry is built by hand and not through the exporter, so the import tests can also feed
  // kinds, numbers and lengths that an export would not write.
  TaskRecord task;
  init_header_record(&task);
  set_field(task.description, sizeof task.description, description);
  set_field(task.priority, sizeof task.priority, "1");
  task.flags = TASK_TAGGED | TASK_NEW | TASK_EXPORTED;
  task.task_number = number;
  // The mark announces the memo part that follows the record. An entry without a memo ends right
  // after the record, at 185 bytes: 2 for the kind and 183 for the record.
  if (memo) task.memo_mark = '+';
  out->push_back(static_cast<unsigned char>(kind));
  out->push_back(static_cast<unsigned char>(kind >> 8));
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&task);
  out->insert(out->end(), p, p + sizeof task);
  if (memo) {
    // A given `memo_length` is written as the declared length even when the text is shorter. The
    // loop below stops at the end of the text, so the file can promise more memo bytes than it
    // holds for that entry.
    long n = memo_length < 0 ? static_cast<long>(strlen(memo)) : memo_length;
    out->push_back(static_cast<unsigned char>(n));
    out->push_back(static_cast<unsigned char>(n >> 8));
    for (long i = 0; i < n && memo[i]; ++i) out->push_back(static_cast<unsigned char>(memo[i]));
  }
}

// Both helpers work on the folder that is open at the moment, so a test exports from A, calls
// open("B") and imports the same file there. They share directory and extension, which lets one
// name serve for both directions.
class TransferFile : public TransferTest {
 protected:
  int export_to(const char *name, TransferOutcome *outcome) {
    return write_transfer_file(&folder, dir.c_str(), name, EXPORT_EXTENSION, false, TRANSFER_COPY, nullptr, outcome);
  }
  int import_from(const char *name, TransferOutcome *outcome) {
    return read_transfer_file(&folder, dir.c_str(), name, EXPORT_EXTENSION, nullptr, outcome);
  }
};

// The tasks are added in the order 2, 1, 1, so a writer that followed record order would put
// "second" first and fail here.
TEST_F(TransferFile, ExportWritesTaggedTasksInPriorityOrderWithMemoParts) {
  add("second", "2", true, "memo of second");
  add("untagged", "1", false);
  add("first", "1", true);
  TransferOutcome outcome;
  ASSERT_EQ(export_to("OUT", &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 2);

  Bytes bytes = read_file_bytes(path("OUT.EXP"));
  // Two entries of 185 bytes, then a length word and the 14 characters of the memo, 386 bytes in
  // all. It must be an ASSERT, since the fixed offsets below would otherwise read past the end.
  ASSERT_EQ(bytes.size(), 185u + 185u + 2u + 14u);
  EXPECT_EQ(word_at(bytes, 0), TRANSFER_COPY);
  // The first entry starts at 0 and its record at 2. It has no memo part, so the second entry
  // starts at 185, its record at 187, its memo length at 370 and its text at 372.
  TaskRecord first = task_at(bytes, 2);
  EXPECT_STREQ(std::string(first.description, 5).c_str(), "first");
  EXPECT_EQ(first.flags, TASK_TAGGED | TASK_NEW | TASK_EXPORTED);
  EXPECT_EQ(first.memo_mark, ' ');
  TaskRecord second = task_at(bytes, 187);
  EXPECT_EQ(second.memo_mark, '+');
  EXPECT_EQ(word_at(bytes, 370), 14);
  EXPECT_EQ(std::string(bytes.begin() + 372, bytes.end()), "memo of second");
  // The source keeps TASK_NEW off: only the written copy is new.
  for (const SeenTask &task : tasks())
    EXPECT_EQ(task.flags, task.description == "untagged" ? 0 : TASK_TAGGED | TASK_EXPORTED) << task.description;
}

// The second export meets tasks that already carry TASK_EXPORTED. Neither the entries nor the
// folder file may depend on whether the flag was there before.
TEST_F(TransferFile, ExportingTwiceWritesTheSameEntriesAndStoresTheFlagOnce) {
  add("one");
  TransferOutcome outcome;
  ASSERT_EQ(export_to("FIRST", &outcome), TRANSFER_OK);
  // The folder is flushed before its file is read, on both occasions, so that the comparison sees
  // stored changes and not what is still pending in memory.
  task_folder_flush(&folder);
  Bytes folder_after_first = read_file_bytes(path("A.TSK"));
  ASSERT_EQ(export_to("SECOND", &outcome), TRANSFER_OK);
  task_folder_flush(&folder);
  EXPECT_EQ(read_file_bytes(path("FIRST.EXP")), read_file_bytes(path("SECOND.EXP")));
  EXPECT_EQ(read_file_bytes(path("A.TSK")), folder_after_first);
}

// Copy entries come in under fresh numbers, which is what lets a folder import its own export
// without two tasks sharing a number and therefore a memo file.
TEST_F(TransferFile, ImportIntoTheSameFolderDuplicatesWithNewNumbers) {
  add("one", "1", true, "the memo");
  add("two", "2");
  TransferOutcome outcome;
  ASSERT_EQ(export_to("SELF", &outcome), TRANSFER_OK);
  std::vector<SeenTask> before = tasks();
  ASSERT_EQ(import_from("SELF", &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 2);

  std::vector<SeenTask> after = tasks();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(count_on_disk("A"), 4);
  // Each description must occur twice, once as the source and once as the arrival. Grouping by
  // name keeps the list order within a pair, and the checks below rely on it.
  std::map<std::string, std::vector<SeenTask>> by_name;
  for (const SeenTask &task : after) by_name[task.description].push_back(task);
  for (auto &[name, pair] : by_name) {
    ASSERT_EQ(pair.size(), 2u) << name;
    // A later insert stands before its equals: the copy comes first.
    const SeenTask &copy = pair[0], &source = pair[1];
    EXPECT_NE(copy.number, source.number);
    // A copy arrives without TASK_EXPORTED although the file holds that flag; the source keeps it
    // and does not gain TASK_NEW.
    EXPECT_EQ(copy.flags, TASK_TAGGED | TASK_NEW) << name;
    EXPECT_EQ(source.flags, TASK_TAGGED | TASK_EXPORTED) << name;
  }
  // Each task of the pair has its own memo file, named after its own number, with the same text in
  // both.
  EXPECT_EQ(memo_text("AAA", by_name["one"][0].number), "the memo");
  EXPECT_EQ(memo_text("AAA", by_name["one"][1].number), "the memo");
  EXPECT_TRUE(leftovers().empty());
  expect_sound("A");
}

// A move entry differs from a copy entry on arrival in two ways: it keeps its number when that
// number is free, and it keeps TASK_EXPORTED.
TEST_F(TransferFile, MoveEntryKeepsItsNumberAndMemoName) {
  Bytes bytes;
  append_entry(&bytes, TRANSFER_MOVE, 4242, "moved", "moved memo");
  write_file_bytes(path("IN.EXP"), bytes);
  TransferOutcome outcome;
  ASSERT_EQ(import_from("IN", &outcome), TRANSFER_OK);
  std::vector<SeenTask> seen = tasks();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].number, 4242u);
  EXPECT_EQ(seen[0].flags, TASK_TAGGED | TASK_NEW | TASK_EXPORTED);
  EXPECT_EQ(memo_text("AAA", 4242), "moved memo");
}

// The memo file is named after the task number, so an arrival that kept a taken number would
// overwrite the resident's memo. A new number must be found before the memo is written.
TEST_F(TransferFile, MoveEntryWhoseNumberIsTakenGetsANewOneAndLeavesTheOtherMemo) {
  int record = add("resident", "1", false, "resident memo");
  TaskRecord resident;
  ASSERT_NE(read_task(&folder, record, &resident), -1);
  const uint32_t resident_number = resident.task_number;
  Bytes bytes;
  append_entry(&bytes, TRANSFER_MOVE, resident_number, "incoming", "incoming memo");
  write_file_bytes(path("IN.EXP"), bytes);
  TransferOutcome outcome;
  ASSERT_EQ(import_from("IN", &outcome), TRANSFER_OK);
  EXPECT_EQ(memo_text("AAA", resident_number), "resident memo");
  for (const SeenTask &task : tasks()) {
    if (task.description != "incoming") continue;
    EXPECT_NE(task.number, resident_number);
    EXPECT_EQ(memo_text("AAA", task.number), "incoming memo");
  }
}

// The record in the folder still says '+' when the export finds no memo file. The written entry
// must drop the mark, or a reader would expect a length word after the record.
TEST_F(TransferFile, TaskWhoseMemoFileIsGoneTravelsWithoutMemo) {
  int record = add("lost memo", "1", true, "soon gone");
  TaskRecord task;
  ASSERT_NE(read_task(&folder, record, &task), -1);
  ASSERT_EQ(unlink(memo_path("AAA", +task.task_number).c_str()), 0);
  TransferOutcome outcome;
  ASSERT_EQ(export_to("OUT", &outcome), TRANSFER_OK);
  // Just the kind and the record: no memo part, not even a length of zero.
  EXPECT_EQ(read_file_bytes(path("OUT.EXP")).size(), 185u);
  open("B");
  ASSERT_EQ(import_from("OUT", &outcome), TRANSFER_OK);
  std::vector<SeenTask> seen = tasks();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].memo_mark, ' ');
  EXPECT_FALSE(file_exists(memo_path("AAB", seen[0].number)));
}

// An import learns which memo files exist from one search of the directory:
// the lookups of names in another case do not grow with the number of
// memos that arrive (before, every memo written cost a failed open and one).
TEST_F(TransferFile, ArrivingMemosCostNoLookupEach) {
  // Runs one import and returns the lookups it alone made: the counter is read after IN.EXP has
  // been written. Every entry is a move with a number of its own, so each one brings a separate
  // memo file.
  auto lookups_of_import = [&](int memos, uint32_t first_number) {
    Bytes bytes;
    for (int i = 0; i < memos; ++i) append_entry(&bytes, TRANSFER_MOVE, first_number + i, "with memo", "memo text");
    write_file_bytes(path("IN.EXP"), bytes);
    unsigned long before = file_lookups_made();
    TransferOutcome outcome;
    EXPECT_EQ(import_from("IN", &outcome), TRANSFER_OK);
    EXPECT_EQ(outcome.tasks, memos);
    return file_lookups_made() - before;
  };
  // The number ranges 1000 to 1001 and 2000 to 2029 do not overlap, so the second import meets no
  // taken number and does the same kind of work as the first, with fifteen times the memos.
  unsigned long few = lookups_of_import(2, 1000);
  unsigned long many = lookups_of_import(30, 2000);
  // Equality is asked for and not a limit, because even one extra lookup for each memo would make
  // a difference of 28.
  EXPECT_EQ(many, few);
  for (const SeenTask &task : tasks()) EXPECT_EQ(memo_text("AAA", task.number), "memo text") << task.number;
  expect_sound("A");
}

// A memo file whose name differs only in case is the task's memo: the text
// that arrives replaces it, and no second file appears beside it.
TEST_F(TransferFile, ArrivingMemoReplacesTheFileOfItsNameInAnotherCase) {
  std::string upper = cp437_to_utf8(memo_file_name("AAA", 4242)) + ".MMO";
  std::string lower = upper;
  // The cast comes first because tolower is undefined for a negative char, which a byte above 7F
  // can be.
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(lower, upper);
  write_file_bytes(path(lower), Bytes{'o', 'l', 'd'});
  Bytes bytes;
  append_entry(&bytes, TRANSFER_MOVE, 4242, "moved", "new memo");
  write_file_bytes(path("IN.EXP"), bytes);
  TransferOutcome outcome;
  ASSERT_EQ(import_from("IN", &outcome), TRANSFER_OK);
  // The file under the old lower case name has to be the one that was rewritten; a file in upper
  // case would mean that the task now has two memos.
  EXPECT_FALSE(file_exists(path(upper)));
  std::vector<unsigned char> text = read_file_bytes(path(lower));
  EXPECT_EQ(std::string(text.begin(), text.end()), "new memo");
}

TEST_F(TransferFile, MemoOfTheLimitTravelsWholeAndOneAboveIsDamage) {
  // Different first and last characters show a memo that lost a byte at either end, which a row of
  // equal characters would show by its length alone.
  std::string memo(TRANSFER_MEMO_LIMIT, 'm');
  memo[0] = 'A';
  memo.back() = 'Z';
  add("big", "1", true, memo.c_str());
  TransferOutcome outcome;
  ASSERT_EQ(export_to("BIG", &outcome), TRANSFER_OK);
  open("B");
  ASSERT_EQ(import_from("BIG", &outcome), TRANSFER_OK);
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(memo_text("AAB", tasks()[0].number), memo);

  // A length above the limit: the entries before it arrive, nothing after.
  Bytes bytes;
  append_entry(&bytes, TRANSFER_COPY, 1, "before");
  // The declared length is one more than the text, and the entry after it supplies the missing
  // byte. The file therefore does not run out, and the length itself has to be what stops the
  // read.
  append_entry(&bytes, TRANSFER_COPY, 2, "too long", memo.c_str(), TRANSFER_MEMO_LIMIT + 1);
  append_entry(&bytes, TRANSFER_COPY, 3, "after");
  write_file_bytes(path("BAD.EXP"), bytes);
  ASSERT_EQ(import_from("BAD", &outcome), TRANSFER_DAMAGED);
  EXPECT_EQ(outcome.tasks, 1);
  std::vector<std::string> names;
  for (const SeenTask &task : tasks()) names.push_back(task.description);
  // Sorted, because the test asks which tasks arrived and not where the lists placed them. "big"
  // is there from the first half of the test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"before", "big"}));
  EXPECT_EQ(count_on_disk("B"), 2);
  expect_sound("B");
}

// A cut can only show at the end of the file: what follows a cut is read as
// if it belonged to the entry.
TEST_F(TransferFile, CutShortOrImpossibleEntriesStopTheReadAfterTheWholeOnes) {
  Bytes whole;
  append_entry(&whole, TRANSFER_COPY, 1, "whole");
  Bytes with_memo;
  // This entry has 199 bytes: 185 for kind and record, 2 for the length and 12 of text. The tails
  // below cut it at 100 (inside the record), 186 (between the length bytes) and 194 (after 7
  // characters of the memo).
  append_entry(&with_memo, TRANSFER_COPY, 2, "memo", "twelve bytes");
  struct Case {
    const char *what;
    Bytes tail;
  };
  const Case cases[] = {
      {"half a kind word", Bytes{0}},
      {"a kind that is neither copy nor move", [] {
         Bytes b;
         append_entry(&b, 7, 3, "odd kind");
         return b;
       }()},
      {"a record cut short", Bytes(with_memo.begin(), with_memo.begin() + 100)},
      {"a memo length cut short", Bytes(with_memo.begin(), with_memo.begin() + 186)},
      {"a memo cut short", Bytes(with_memo.begin(), with_memo.end() - 5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    open("B");
    Bytes bytes = whole;
    // Of the tails only the one with the odd kind is 185 bytes long, as long as `whole`. It gets
    // one more good entry behind it, so a reader that skipped the bad entry would report two
    // tasks.
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    // What follows an impossible kind is not read either.
    if (c.tail.size() == whole.size()) bytes.insert(bytes.end(), whole.begin(), whole.end());
    write_file_bytes(path("CUT.EXP"), bytes);
    // B keeps the arrivals of the earlier cases, so the count is compared with the one just before
    // this import.
    int before = count_on_disk("B");
    TransferOutcome outcome;
    ASSERT_EQ(import_from("CUT", &outcome), TRANSFER_DAMAGED);
    EXPECT_EQ(outcome.tasks, 1);
    // `consumed` ends after the last whole entry, here 185, and counts none of the damaged tail,
    // even where part of it could be read.
    EXPECT_EQ(outcome.consumed, static_cast<long>(whole.size()));
    EXPECT_EQ(count_on_disk("B"), before + 1);
  }
  expect_sound("B");
}

TEST_F(TransferFile, EmptyExportLeavesAnEmptyFileThatImportsNothing) {
  add("untagged", "1", false);
  TransferOutcome outcome;
  ASSERT_EQ(export_to("NONE", &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 0);
  // No task was written in either export, so `folder_empty` is what tells a folder without tagged
  // tasks (0) from one without tasks at all (1).
  EXPECT_EQ(outcome.folder_empty, 0);
  EXPECT_EQ(file_length(path("NONE.EXP")), 0);
  ASSERT_EQ(import_from("NONE", &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.tasks, 0);
  EXPECT_EQ(tasks().size(), 1u);

  open("B");
  ASSERT_EQ(export_to("EMPTY", &outcome), TRANSFER_OK);
  EXPECT_EQ(outcome.folder_empty, 1);
  // A missing file has its own result, unlike an empty one, which is a successful import of
  // nothing.
  EXPECT_EQ(import_from("MISSING", &outcome), TRANSFER_NO_FILE);
}

// Every write, then every sync, of an import failing in turn: each attempt
// either takes the whole file in or leaves the folder file, its memos and the
// directory as they were. (A failed write of SYS.CFG is retried and costs
// nothing.)
TEST_F(TransferFile, ImportWithAnyWriteOrSyncFailingChangesNothing) {
  add("one", "1", true, "memo one");
  add("two", "2", true, "memo two");
  add("three", "3");
  TransferOutcome outcome;
  ASSERT_EQ(export_to("ALL", &outcome), TRANSFER_OK);
  open("B");
  // The resident has no memo, so every AAB memo file found later must have come from an import.
  add("resident", "5", false);
  task_folder_flush(&folder);
  Bytes original = read_file_bytes(path("B.TSK"));
  struct FaultKind {
    void (*fail)(int);
    int least_failures;
  };
  // Writes: the copy, the memos and the folder's pages each failed once.
  // Syncs: the copy, the memos together and the folder.
  for (FaultKind kind : {FaultKind{fault_fail_nth_write, 5}, FaultKind{fault_fail_nth_sync, 3}}) {
    int failures = 0, completions = 0;
    // The loop does not end at the first success: an import can complete although its fault
    // struck, as with the retried SYS.CFG, and a later operation still has to be tried.
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(n);
      kind.fail(n);
      int result = import_from("ALL", &outcome);
      // The faults are switched off before anything is checked, or one not yet used up could
      // strike the reads and repairs of the test itself.
      fault_reset();
      ASSERT_NE(folder.file, nullptr);
      if (result == TRANSFER_OK) {
        ++completions;
        // The resident and the three arrivals; two of these brought a memo.
        EXPECT_EQ(tasks().size(), 4u);
        EXPECT_EQ(count_on_disk("B"), 4);
        EXPECT_EQ(find_files(dir.c_str(), "AAB*.MMO").size(), 2u);
        // Back to the start for the next failure point.
        task_folder_close(&folder);
        // The folder is closed first, so that no open state of the old contents outlives the file.
        // The memos go too, since the restored folder has no tasks that own them.
        write_file_bytes(path("B.TSK"), original);
        for (const std::string &memo : find_files(dir.c_str(), "AAB*.MMO")) unlink(path(cp437_to_utf8(memo)).c_str());
        open("B");
        continue;
      }
      ++failures;
      EXPECT_EQ(result, TRANSFER_WRITE_FAILED);
      EXPECT_EQ(read_file_bytes(path("B.TSK")), original);
      EXPECT_TRUE(find_files(dir.c_str(), "AAB*.MMO").empty());
      EXPECT_TRUE(leftovers().empty());
    }
    EXPECT_GT(completions, 0);
    // Guards against faults that never strike: without a least number of failures the loop could
    // pass by completing each time.
    EXPECT_GE(failures, kind.least_failures);
    expect_sound("B");
  }
}

TEST_F(TransferFile, ExportWithAnyWriteFailingKeepsTheOldFile) {
  add("one", "1", true, "memo");
  // Three bytes that are no valid entry stand for the earlier export. They must survive each
  // failed attempt whole, so the new contents may take the name only once they are complete.
  write_file_bytes(path("OLD.EXP"), Bytes{1, 2, 3});
  bool completed = false;
  // Each round fails one write later than the last, until the export needs fewer than n writes and
  // completes. The limit of 50 only keeps the loop finite, and the check after it demands that
  // completion was reached.
  for (int n = 1; n < 50 && !completed; ++n) {
    SCOPED_TRACE(n);
    fault_fail_nth_write(n);
    TransferOutcome outcome;
    int result = export_to("OLD", &outcome);
    fault_reset();
    if (result == TRANSFER_OK) {
      completed = true;
      EXPECT_EQ(read_file_bytes(path("OLD.EXP")).size(), 185u + 2u + 4u);
      continue;
    }
    EXPECT_EQ(read_file_bytes(path("OLD.EXP")), (Bytes{1, 2, 3}));
    EXPECT_TRUE(leftovers().empty());
  }
  EXPECT_TRUE(completed);
}

TEST_F(TransferFile, FuzzedTaskRecordsArriveTerminatedWithKnownFlagsOnly) {
  Bytes bytes;
  append_entry(&bytes, TRANSFER_MOVE, 9, "x");
  // Starts after the kind word and the flags byte, so the entry is still recognised as a move, and
  // leaves the bytes from 152 on as they were built.
  for (size_t i = 3; i < 2 + 150; ++i) bytes[i] = 'Q';  // no NUL in any text field
  bytes[2] = 0xFF;                                     // every flag bit
  write_file_bytes(path("Q.EXP"), bytes);
  TransferOutcome outcome;
  ASSERT_EQ(import_from("Q", &outcome), TRANSFER_OK);
  TaskRecord header, task;
  ASSERT_NE(read_task(&folder, 0, &header), -1);
  // The header record's link leads to the first task of that list, and the arrival is the only
  // task in A.
  ASSERT_NE(read_task(&folder, header.next_link[SORT_TASK], &task), -1);
  // A move keeps all three known flags, so exactly these remain of FF and the unknown bits are
  // gone.
  EXPECT_EQ(task.flags, TASK_TAGGED | TASK_NEW | TASK_EXPORTED);
  EXPECT_EQ(task.description[sizeof task.description - 1], '\0');
  expect_sound("A");
}

}  // namespace
