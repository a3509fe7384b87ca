/*
 * Exercises the record file: fixed-size records in pages, read and changed through a small cache
 * with one page per slot. The fixture writes files byte by byte and reads them back the same way,
 * so that what reached the disk can be told from what is still only in the cache. Tests also look
 * at the page_in_slot, dirty and write_error fields of an open file. Injected read and write
 * failures show which data survives, which calls are refused and what ends that state. The
 * injected faults are shared by the whole process and are reset around each test.
 */
#include "store/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace {

// The task folder layout: 8-byte header, 183-byte bodies, 8 per page.
constexpr int H = 8, B = 183, S = B + 1, R = 8, C = 8, P = S * R;

// Gives each test its own directory and one file layout. With the constants above, a slot takes
// 184 bytes, one flag byte and a 183-byte body, and a page takes 1472. Record n starts at byte 8 +
// n * 184 and belongs to page n / 8.
struct RecordFileTest : ::testing::Test {
  std::string dir;
  // Used in both directions: create writes it to the file, and open fills it from the file. The
  // open file goes on looking at this buffer, so a change made here is written by a later close.
  unsigned char header[H] = {1, 2, 3, 4, 'A', 'A', 'B', 0};
  void SetUp() override {
    dir = make_temp_dir();
    fault_reset();
  }
  void TearDown() override {
    // An injected fault that was never reached would otherwise hit the next file access of a later
    // test.
    fault_reset();
    remove_tree(dir);
  }
  std::string path(const char *name = "FOLDER.TSK") { return dir + "/" + name; }
  RecordFile *create(int cache = C) {
    return record_file_create(dir.c_str(), "FOLDER", "TSK", B, H, header, R, cache);
  }
  RecordFile *open(int cache = C) {
    return record_file_open(dir.c_str(), "FOLDER", "TSK", B, H, header, R, cache);
  }
  // A file of `pages` pages written directly: every slot in use, and body
  // byte j of record n holding (n + j) & 0xFF before keying.
  void write_raw(int pages, long extra_bytes = 0) {
    std::vector<unsigned char> bytes(header, header + H);
    for (int n = 0; n < pages * R; ++n) {
      bytes.push_back(RECORD_IN_USE);
      // The XOR key starts at position n % 8 and wraps after 22 characters. It is computed here
      // independently of the record file code, so an error there cannot cancel itself out.
      for (int j = 0; j < B; ++j)
        bytes.push_back(static_cast<unsigned char>(((n + j) & 0xFF) ^ BODY_KEY[((n % 8) + j) % 22]));
    }
    bytes.insert(bytes.end(), static_cast<size_t>(extra_bytes), 0x5A);
    write_file_bytes(path(), bytes);
  }
  static std::vector<unsigned char> body_of(int n) {
    std::vector<unsigned char> body(B);
    for (int j = 0; j < B; ++j) body[j] = static_cast<unsigned char>((n + j) & 0xFF);
    return body;
  }
  // A second pattern for changed bodies. For n = 5 it starts with 0xCF where body_of starts with
  // 0x05, so old and new contents cannot be confused.
  static std::vector<unsigned char> other_body(int n) {
    std::vector<unsigned char> body(B);
    for (int j = 0; j < B; ++j) body[j] = static_cast<unsigned char>(0xC0 ^ (n * 3 + j));
    return body;
  }
  // The body of record n as it is on disk now, unkeyed.
  std::vector<unsigned char> disk_body(int n) {
    // Goes around the cache and reads the file itself, which also works while a RecordFile has it
    // open. A change not yet written back does not show here.
    std::vector<unsigned char> bytes = read_file_bytes(path());
    std::vector<unsigned char> body(B);
    for (int j = 0; j < B; ++j)
      body[j] = bytes.at(H + n * S + 1 + j) ^ static_cast<unsigned char>(BODY_KEY[((n % 8) + j) % 22]);
    return body;
  }
  static std::vector<unsigned char> read_body(RecordFile *file, int n, int *flag = nullptr) {
    std::vector<unsigned char> body(B);
    int f = record_file_read(file, static_cast<uint16_t>(n), body.data());
    if (flag) *flag = f;
    // A failed read gives an empty vector, which equals no 183-byte body, so comparing with an
    // expected body fails too. The flag then holds the negative result.
    if (f < 0) body.clear();
    return body;
  }
};

// Key positions are taken modulo 22 throughout, so a key of another length would make every body
// on disk unreadable.
TEST_F(RecordFileTest, BodyKeyIsTwentyTwoNonNulCharacters) {
  EXPECT_EQ(strlen(BODY_KEY), 22u);
}

TEST_F(RecordFileTest, CreatedFileHoldsHeaderThenGrowsByWholePages) {
  RecordFile *file = create();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file_length(path()), H);
  // Slots are counted in records, not pages: none after creation, then eight with the first page.
  EXPECT_EQ(record_file_slot_count(file), 0u);
  EXPECT_EQ(record_file_allocate(file), 0);
  EXPECT_EQ(file_length(path()), H + P);  // on disk at once
  EXPECT_EQ(record_file_slot_count(file), static_cast<uint32_t>(R));
  ASSERT_EQ(record_file_close(file), 0);

  std::vector<unsigned char> bytes = read_file_bytes(path());
  ASSERT_EQ(bytes.size(), static_cast<size_t>(H + P));
  EXPECT_TRUE(std::equal(header, header + H, bytes.begin()));
  EXPECT_EQ(bytes[H], RECORD_IN_USE);
  // The other slots of a new page carry flag 0, which marks them as free for later allocations.
  for (int s = 1; s < R; ++s) EXPECT_EQ(bytes[H + s * S], 0) << "slot " << s;

  unsigned char read_back[H] = {};
  // Opens with an empty buffer to show that the header comes from the file and not from the
  // caller.
  file = record_file_open(dir.c_str(), "FOLDER", "TSK", B, H, read_back, R, C);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(memcmp(read_back, header, H), 0);
  int flag = -1;
  read_body(file, 0, &flag);
  EXPECT_EQ(flag, RECORD_IN_USE);
  EXPECT_EQ(record_file_close(file), 0);
}

TEST_F(RecordFileTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
  write_raw(1);
  std::vector<unsigned char> before = read_file_bytes(path());
  EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(read_file_bytes(path()), before);
  RecordFile *held = open();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(create(), nullptr);  // held: neither created afresh nor opened twice
  // A file can be open only once at a time, so a second cache can never hold its own version of
  // the same pages.
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(record_file_close(held), 0);
  EXPECT_EQ(read_file_bytes(path()), before);
}

TEST_F(RecordFileTest, OpenRefusesLayoutsWhoseCacheExceeds65535Bytes) {
  // The limit applies to (body + 1) * per_page * cache, flag bytes included: 1001 * 8 * 8 = 64064
  // opens and 1001 * 8 * 9 = 72072 does not. A count of zero is refused as well.
  struct Case {
    int body, per_page, cache;
    bool opens;
  } cases[] = {
      {183, 8, 8, true},    // 11776 bytes
      {135, 4, 2, true},    // resource database
      {373, 4, 2, true},    // calendar
      {1000, 8, 8, true},   // 64064 bytes
      {1000, 8, 9, false},  // 72072 bytes
      {183, 0, 8, false},
      {183, 8, 0, false},
  };
  // A file with just a header has no pages, so it suits each of the record sizes tried below.
  write_raw(0);
  for (const Case &c : cases) {
    RecordFile *file =
        record_file_open(dir.c_str(), "FOLDER", "TSK", c.body, H, header, c.per_page, c.cache);
    EXPECT_EQ(file != nullptr, c.opens) << c.body << "x" << c.per_page << "x" << c.cache;
    if (file) record_file_close(file);
  }
}

TEST_F(RecordFileTest, BodiesAreKeyedFromRecordNumberModEightAndFlagIsPlain) {
  RecordFile *file = create();
  ASSERT_NE(file, nullptr);
  // Records must exist before they can be written; sixteen allocations make two pages.
  for (int i = 0; i < 2 * R; ++i) ASSERT_EQ(record_file_allocate(file), i);
  // Records 5 and 13 lie on different pages but share the key start 5, and 9 starts at 1. Keying
  // by the full record number would give other bytes for 9 and 13.
  const int records[] = {0, 5, 9, 13};
  for (int n : records) {
    std::vector<unsigned char> body = other_body(n);
    ASSERT_EQ(record_file_write(file, static_cast<uint16_t>(n), body.data(), 0x41), 0x41);
  }
  ASSERT_EQ(record_file_close(file), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path());
  for (int n : records) {
    std::vector<unsigned char> body = other_body(n);
    const unsigned char *slot = &bytes.at(H + n * S);
    EXPECT_EQ(slot[0], 0x41) << "record " << n;
    for (int j = 0; j < B; ++j)
      ASSERT_EQ(slot[1 + j], body[j] ^ static_cast<unsigned char>(BODY_KEY[((n % 8) + j) % 22]))
          << "record " << n << " byte " << j;
  }
  file = open();
  ASSERT_NE(file, nullptr);
  for (int n : records) EXPECT_EQ(read_body(file, n), other_body(n)) << "record " << n;
  record_file_close(file);
}

TEST_F(RecordFileTest, CallerFlagBitsSurviveDeleteAndKeepFlag) {
  RecordFile *file = create();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(record_file_allocate(file), 0);
  std::vector<unsigned char> body = other_body(1);
  // A write returns the flag now stored. Delete clears only bit 0x01, so 0x03 becomes 0x02, and
  // the record can still be read and written. KEEP_FLAG leaves that 0x02 as it is instead of
  // marking the record in use again.
  EXPECT_EQ(record_file_write(file, 0, body.data(), 0x03), 0x03);
  EXPECT_EQ(record_file_delete(file, 0), 1);
  int flag = -1;
  read_body(file, 0, &flag);
  EXPECT_EQ(flag, 0x02);
  std::vector<unsigned char> changed = other_body(2);
  EXPECT_EQ(record_file_write(file, 0, changed.data(), KEEP_FLAG), 0x02);
  EXPECT_EQ(read_body(file, 0, &flag), changed);
  EXPECT_EQ(flag, 0x02);
  ASSERT_EQ(record_file_close(file), 0);
  EXPECT_EQ(read_file_bytes(path()).at(H), 0x02);
}

TEST_F(RecordFileTest, AllocationReusesTheLowestFreeRecord) {
  RecordFile *file = create();
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(record_file_allocate(file), i);
  // Deleted in the order 3, 1 but handed out again as 1, 3: the record number decides, not the
  // time of deletion. The file grows only when all eight records of the page are taken.
  EXPECT_EQ(record_file_delete(file, 3), 1);
  EXPECT_EQ(record_file_delete(file, 1), 1);
  EXPECT_EQ(record_file_allocate(file), 1);
  EXPECT_EQ(record_file_allocate(file), 3);
  EXPECT_EQ(record_file_allocate(file), 5);
  for (int i = 6; i < R; ++i) ASSERT_EQ(record_file_allocate(file), i);
  EXPECT_EQ(file_length(path()), H + P);
  EXPECT_EQ(record_file_allocate(file), R);  // first record of a new page
  EXPECT_EQ(file_length(path()), H + 2 * P);
  record_file_close(file);
}

TEST_F(RecordFileTest, ReadPastTheLastPageFailsWithoutEvicting) {
  write_raw(2);
  // With a single slot, any page load has to evict, so page_in_slot[0] shows at once whether a
  // refused call touched the cache. Opening has already loaded page 0.
  RecordFile *file = open(1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->page_in_slot[0], 0);
  EXPECT_TRUE(read_body(file, 2 * R).empty());
  EXPECT_TRUE(read_body(file, 65535).empty());
  // Delete reports 0 when it changed nothing, where read reports a negative number.
  EXPECT_EQ(record_file_delete(file, 2 * R), 0);
  EXPECT_EQ(file->page_in_slot[0], 0);
  EXPECT_EQ(read_body(file, 2 * R - 1), body_of(2 * R - 1));
  EXPECT_EQ(file_length(path()), H + 2 * P);
  record_file_close(file);
}

// Nine pages on eight slots: at open slot i holds page i, all equally old.
TEST_F(RecordFileTest, MissEvictsTheLeastRecentlyUsedSlot) {
  struct Case {
    const char *name;
    std::vector<int> touched_pages;
    int evicted_page;
  } cases[] = {
      {"all equally old: the first slot", {}, 0},
      {"page 3 touched first", {3, 0, 1, 2, 4, 5, 6, 7}, 3},
      {"page 0 touched again last", {0, 1, 2, 3, 4, 5, 6, 7, 0}, 1},
      {"only page 0 touched", {0}, 1},
  };
  write_raw(9);
  for (const Case &c : cases) {
    // The counter is global and goes on from file to file; setting it before each open gives all
    // cases the same start.
    use_counter = 500;
    RecordFile *file = open();
    ASSERT_NE(file, nullptr);
    for (int page : c.touched_pages) ASSERT_EQ(read_body(file, page * R + 1), body_of(page * R + 1));
    // Page 8 is in no slot, so this read must evict. After {0} alone, pages 1 to 7 are equally old
    // and the lowest slot, 1, gives way.
    EXPECT_EQ(read_body(file, 8 * R + 2), body_of(8 * R + 2)) << c.name;
    for (int slot = 0; slot < C; ++slot)
      EXPECT_EQ(file->page_in_slot[slot], slot == c.evicted_page ? 8 : slot) << c.name;
    record_file_close(file);
  }
}

TEST_F(RecordFileTest, EvictedDirtyPageIsWrittenBack) {
  write_raw(9);
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> changed = other_body(2 * R + 3);
  ASSERT_EQ(record_file_write(file, 2 * R + 3, changed.data(), KEEP_FLAG), RECORD_IN_USE);
  // The write above was the last use of page 2, so once the other seven are read it is the oldest.
  for (int page : {0, 1, 3, 4, 5, 6, 7}) read_body(file, page * R);
  EXPECT_EQ(disk_body(2 * R + 3), body_of(2 * R + 3));
  EXPECT_EQ(read_body(file, 8 * R), body_of(8 * R));  // evicts page 2
  EXPECT_EQ(file->page_in_slot[2], 8);
  EXPECT_EQ(disk_body(2 * R + 3), changed);
  // Page 2 has lost its slot, so this body can only come from the file.
  EXPECT_EQ(read_body(file, 2 * R + 3), changed);  // read back from disk
  record_file_close(file);
}

TEST_F(RecordFileTest, FailedWriteBackKeepsTheVictimDirtyAndReportsIt) {
  write_raw(9);
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> changed = other_body(5);
  ASSERT_GE(record_file_write(file, 5, changed.data(), KEEP_FLAG), 0);  // page 0, slot 0
  for (int page = 1; page < 8; ++page) read_body(file, page * R);     // page 0 is now oldest
  // Makes the next write fail, which is the write-back of page 0 when page 8 needs a slot. Only
  // that one write fails, so the flush further down succeeds without a reset.
  fault_fail_nth_write(1);
  // The read takes another slot: a page that cannot be written blocks no read.
  EXPECT_EQ(read_body(file, 8 * R), body_of(8 * R));
  EXPECT_EQ(file->write_error, 1);
  EXPECT_EQ(file->page_in_slot[0], 0);
  // Page 0 stays in its slot and stays dirty because the cache holds the only copy of the change.
  // Giving the slot away would lose it.
  EXPECT_EQ(file->dirty[0], 1);
  EXPECT_EQ(disk_body(5), body_of(5));
  EXPECT_EQ(read_body(file, 5), changed);  // still served from the cache
  // The error is sticky: no change is taken until everything is written back.
  EXPECT_EQ(record_file_write(file, 6, changed.data(), KEEP_FLAG), -1);
  EXPECT_EQ(record_file_delete(file, 6), 0);
  EXPECT_EQ(record_file_allocate(file), -1);

  // Writing everything back clears write_error, and after that changes are accepted again.
  EXPECT_EQ(record_file_flush(file), 0);
  EXPECT_EQ(file->write_error, 0);
  EXPECT_EQ(disk_body(5), changed);
  EXPECT_EQ(read_body(file, 8 * R), body_of(8 * R));
  EXPECT_EQ(record_file_close(file), 0);
}

TEST_F(RecordFileTest, FailedFlushKeepsPagesDirtyUntilALaterFlushSucceeds) {
  write_raw(2);
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> changed = other_body(R + 1);
  ASSERT_GE(record_file_write(file, R + 1, changed.data(), KEEP_FLAG), 0);
  fault_fail_nth_write(1);  // the header is unchanged: the page is the first write
  EXPECT_EQ(record_file_flush(file), -1);
  // Opening put page 1 into slot 1. The page must stay dirty after the failure, or the second
  // flush would skip it and report success for data that never reached the disk.
  EXPECT_EQ(file->dirty[1], 1);
  EXPECT_EQ(disk_body(R + 1), body_of(R + 1));
  EXPECT_EQ(record_file_flush(file), 0);
  EXPECT_EQ(file->dirty[1], 0);
  EXPECT_EQ(disk_body(R + 1), changed);
  EXPECT_EQ(record_file_close(file), 0);
}

TEST_F(RecordFileTest, CloseReportsAFailedWrite) {
  struct Case {
    // Counts the writes made by close. A failed header write does not keep the page from being
    // written, but either failure makes close return -1.
    int failing_write;
    bool page_reaches_disk;
  } cases[] = {{1, true}, {2, false}};  // header, then the dirty page
  for (const Case &c : cases) {
    write_raw(1);
    RecordFile *file = open();
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> changed = other_body(77);
    ASSERT_GE(record_file_write(file, 2, changed.data(), KEEP_FLAG), 0);
    // Flips the bit relative to what open has just read. The second round writes its file from the
    // changed header and flips back, so the header differs from the disk both times.
    header[0] ^= 1;  // a changed header is written first
    fault_fail_nth_write(c.failing_write);
    EXPECT_EQ(record_file_close(file), -1) << c.failing_write;
    EXPECT_EQ(disk_body(2) == changed, c.page_reaches_disk) << c.failing_write;
    fault_reset();
  }
}

TEST_F(RecordFileTest, FailedPageReadIsNotTakenForThePageHeldBefore) {
  write_raw(2);
  RecordFile *file = open(1);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(read_body(file, 1), body_of(1));
  // The next read stops after 10 bytes, with the slot's buffer possibly partly overwritten.
  fault_short_nth_read(1, 10);
  EXPECT_TRUE(read_body(file, R + 1).empty());
  // The slot must be marked empty. If it still claimed page 0, the next read of record 1 would be
  // served from a buffer that may no longer hold that page.
  EXPECT_EQ(file->page_in_slot[0], -1);
  EXPECT_EQ(file->dirty[0], 0);
  EXPECT_EQ(read_body(file, 1), body_of(1));
  EXPECT_EQ(read_body(file, R + 1), body_of(R + 1));
  record_file_close(file);
}

// Reading every record at once gives what reading them one by one gives: a
// page changed in the cache and not yet written back as changed, the pages
// a short or failed read of a run did not bring as unreadable unless the
// cache holds them (the next run read whole), the cache as it was.
TEST_F(RecordFileTest, ReadAllMatchesRecordByRecordReads) {
  const int pages = 200;  // more than one run of reads
  write_raw(pages);
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> changed = other_body(R + 2);
  ASSERT_GE(record_file_write(file, R + 2, changed.data(), KEEP_FLAG), 0);
  struct Case {
    const char *name;
    int short_bytes;      // the first read of the run comes back this short (0: whole)
    bool fail;            // the first read fails
    int first_unread;     // pages from here to the end of the first run are not read
  };
  // 262144 / 1472 gives 178 whole pages, so 200 pages take two runs: pages 0 to 177, then 178 to
  // 199. This has to agree with the run size that record_file_read_all uses, or the expected flags
  // below are wrong.
  const int run_pages = 256 * 1024 / P;
  const Case cases[] = {
      {"whole", 0, false, run_pages},
      {"short", 12 * P + 10, false, 12},
      {"failed", 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // 12 * P + 10 bytes hold pages 0 to 11 whole and ten bytes of page 12, which therefore counts
    // as not read.
    if (c.short_bytes) fault_short_nth_read(1, c.short_bytes);
    if (c.fail) fault_fail_nth_read(1);
    std::vector<unsigned char> bodies(static_cast<size_t>(pages) * R * B);
    std::vector<int> flags(static_cast<size_t>(pages) * R);
    // Taken before the call, both to know which pages the cache can supply and to check afterwards
    // that nothing was evicted or loaded.
    std::vector<int16_t> cached(file->page_in_slot, file->page_in_slot + C);
    ASSERT_EQ(record_file_read_all(file, bodies.data(), flags.data()), static_cast<uint32_t>(pages * R));
    fault_reset();
    for (int n = 0; n < pages * R; ++n) {
      int page = n / R;
      bool in_cache = std::find(cached.begin(), cached.end(), page) != cached.end();
      // In the "failed" case pages 0 to 7 still come from the cache, 8 to 177 are unread, and 178
      // to 199 arrive with the second run.
      bool unread = !in_cache && page >= c.first_unread && page < run_pages;
      ASSERT_EQ(flags[n], unread ? -1 : RECORD_IN_USE) << "record " << n;
      // For an unread record only the flag -1 counts; its body is not looked at.
      if (unread) continue;
      std::vector<unsigned char> body(bodies.begin() + n * B, bodies.begin() + (n + 1) * B);
      ASSERT_EQ(body, n == R + 2 ? changed : body_of(n)) << "record " << n;
    }
    EXPECT_EQ(std::vector<int16_t>(file->page_in_slot, file->page_in_slot + C), cached);
    EXPECT_EQ(body_of(R + 2), disk_body(R + 2));  // the change is still only in the cache
  }
  record_file_close(file);
}

TEST_F(RecordFileTest, UnreadablePageInsideTheFileStopsAllocation) {
  write_raw(2);  // every record in use
  RecordFile *file = open(1);
  ASSERT_NE(file, nullptr);
  // Page 0 is in the cache since opening and is full, so the search for a free record goes on to
  // page 1 and meets the fault there.
  fault_short_nth_read(1, 10);  // page 1 cannot be read
  // A page that cannot be read is not treated as full or as the end of the file: no page is
  // appended. The next call reads it, finds it full and only then adds page 2, whose first record
  // is 16.
  EXPECT_EQ(record_file_allocate(file), -1);
  EXPECT_EQ(file_length(path()), H + 2 * P);
  EXPECT_EQ(record_file_allocate(file), 2 * R);
  record_file_close(file);
}

TEST_F(RecordFileTest, FailedPageAppendIsReportedAndRetried) {
  write_raw(1);
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  fault_fail_nth_write(1);
  EXPECT_EQ(record_file_allocate(file), -1);
  // The count must not include a page that never reached the disk; the later successful call hands
  // out the same record, 8.
  EXPECT_EQ(record_file_slot_count(file), static_cast<uint32_t>(R));
  EXPECT_EQ(record_file_allocate(file), -1);  // refused while the error stands
  EXPECT_EQ(record_file_write_back(file), 0);  // nothing left unwritten: the error ends
  EXPECT_EQ(record_file_allocate(file), R);
  EXPECT_EQ(file_length(path()), H + 2 * P);
  EXPECT_EQ(record_file_close(file), 0);
}

TEST_F(RecordFileTest, TrailingPartialPageIsIgnoredThenReplacedByTheNextPage) {
  // The 100 extra bytes are less than a page, so they add no records: the count stays at 16, and
  // record 16 cannot be read.
  write_raw(2, 100);
  std::vector<unsigned char> before = read_file_bytes(path());
  RecordFile *file = open();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(record_file_slot_count(file), static_cast<uint32_t>(2 * R));
  EXPECT_TRUE(read_body(file, 2 * R).empty());
  EXPECT_EQ(read_body(file, 2 * R - 1), body_of(2 * R - 1));
  EXPECT_EQ(record_file_allocate(file), 2 * R);
  EXPECT_EQ(record_file_close(file), 0);
  std::vector<unsigned char> after = read_file_bytes(path());
  // The new page starts at H + 2 * P, over the partial one. Appending at the old end of the file
  // would shift it by 100 bytes and misplace its records.
  ASSERT_EQ(after.size(), static_cast<size_t>(H + 3 * P));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + H + 2 * P, after.begin()));
}

TEST_F(RecordFileTest, FileShorterThanItsHeaderDoesNotOpen) {
  write_file_bytes(path(), {1, 2, 3});
  EXPECT_EQ(open(), nullptr);
  // The refused open neither fills up nor truncates the file.
  EXPECT_EQ(file_length(path()), 3);
}

TEST_F(RecordFileTest, FileWithoutHeaderWorks) {
  // A header size of 0 goes with a null header pointer. The first page then starts at byte 0, and
  // one page is 374 * 4 = 1496 bytes.
  RecordFile *file = record_file_create(dir.c_str(), "CALENDAR", "DB", 373, 0, nullptr, 4, 2);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file_length(dir + "/CALENDAR.DB"), 0);
  EXPECT_EQ(record_file_allocate(file), 0);
  EXPECT_EQ(record_file_close(file), 0);
  EXPECT_EQ(file_length(dir + "/CALENDAR.DB"), 374 * 4);
}

}  // namespace
