// The fast list rebuild gives the same file, byte for byte, as re-inserting
// every live record in record-number order.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"
#include "folder_fixture.h"
#include "test_support.h"

namespace {

// Two directories hold folders of the same name, JOBS, so that one can be rebuilt by each method
// and the two files compared.
class Reindex : public ::testing::Test, public FolderFixture {
 protected:
  std::string fast_dir, walk_dir;
  void SetUp() override {
    fast_dir = make_temp_dir();
    walk_dir = make_temp_dir();
    ASSERT_FALSE(fast_dir.empty());
    ASSERT_FALSE(walk_dir.empty());
    clock_use_virtual(true);
    fault_reset();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with its folder still open, so it is closed before its
    // directory goes.
    close_task_folder();
    remove_tree(fast_dir);
    remove_tree(walk_dir);
  }

  void open_in(const std::string &dir) {
    directory = dir.c_str();
    snprintf(folder.name, sizeof folder.name, "%s", "JOBS");
    ASSERT_EQ(open_task_folder(), 0);
  }
};

// Fills a field to its full width: text cut to width - 1, padded with blanks, then a zero byte.
// With a width of 5, "ANN" is stored as "ANN " and the zero.
void set_text(char *field, int width, const char *text) {
  memset(field, ' ', width - 1);
  memcpy(field, text, std::min<size_t>(strlen(text), width - 1));
  field[width - 1] = 0;
}
// A macro because sizeof must see the array member itself; inside set_text the field is only a
// pointer.
#define SET(task, field, text) set_text((task).field, sizeof (task).field, text)

// A value listed twice is drawn twice as often: "1" comes up in two draws of four, which makes
// more ties.
const char *const PRIORITIES[] = {"1", "2", " ", "1"};
const char *const NAMES[] = {"ANN", "ann", "BOB", ""};
const char *const DATES[] = {"010526", "123125", "      ", "1x0526", "010526"};

// A folder of `slots` records written straight into the file: some free, keys
// drawn from small tables (many equal, some invalid dates) and random links.
void build_random_folder(const std::string &dir, int slots, std::mt19937 &rng) {
  // `slots` counts record 0, the header, so the loops below start at 1 and a folder of 9 slots has
  // 8 task records.
  ASSERT_EQ(create_task_folder_file(dir.c_str(), "JOBS", "AAB"), 0);
  FolderHeader header{0, 99, {'A', 'A', 'B', 0}};
  RecordFile *file = record_file_open(dir.c_str(), "JOBS", "TSK", TASK_BODY_SIZE, FOLDER_HEADER_SIZE, &header,
                                      TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  ASSERT_NE(file, nullptr);
  auto pick = [&](auto &table) { return table[rng() % (sizeof table / sizeof table[0])]; };
  // Every slot is allocated first: a slot freed below would be handed out again.
  for (int n = 1; n < slots; ++n) EXPECT_EQ(record_file_allocate(file), n);
  for (int n = 1; n < slots; ++n) {
    TaskRecord task;
    init_header_record(&task);
    SET(task, priority, pick(PRIORITIES));
    SET(task, assigned_to, pick(NAMES));
    SET(task, systems_affected, pick(NAMES));
    SET(task, date_reported, pick(DATES));
    SET(task, deadline, pick(DATES));
    SET(task, start_date, pick(DATES));
    task.task_number = rng() % 5;
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
      // Links run from -1 to slots + 1. With 9 slots that is -1 to 10, while the records are 0 to
      // 8, so some point outside the file.
      task.next_link[k] = static_cast<int16_t>(rng() % (slots + 3)) - 1;
      task.prev_link[k] = static_cast<int16_t>(rng() % (slots + 3)) - 1;
    }
    // About one record in four is free; about half of the others are tagged.
    int flag = rng() % 4 == 0 ? 0 : (RECORD_IN_USE | (rng() % 2 ? TASK_TAGGED : 0));
    EXPECT_NE(record_file_write(file, n, &task, flag), -1);
  }
  ASSERT_EQ(record_file_close(file), 0);
}

TEST_F(Reindex, FastRebuildMatchesWalkingInsertsByteForByte) {
  const int sizes[] = {1, 2, 9, 40, 300};
  for (int slots : sizes) {
    std::mt19937 rng(1000 + slots);
    build_random_folder(fast_dir, slots, rng);
    // The first build advanced the generator; the same seed again gives the second folder the same
    // records.
    rng.seed(1000 + slots);
    build_random_folder(walk_dir, slots, rng);

    open_in(fast_dir);
    int fast_count = rebuild_folder_lists(&folder);
    ASSERT_EQ(close_task_folder(), 0);
    open_in(walk_dir);
    int walk_count = rebuild_folder_lists_walking(&folder);
    ASSERT_EQ(close_task_folder(), 0);

    EXPECT_EQ(fast_count, walk_count) << slots;
    // Equal counts alone would also pass if both rebuilds had returned -1.
    EXPECT_GE(fast_count, 0);
    std::vector<unsigned char> fast = read_file_bytes(fast_dir + "/JOBS.TSK");
    std::vector<unsigned char> walk = read_file_bytes(walk_dir + "/JOBS.TSK");
    ASSERT_EQ(fast.size(), walk.size());
    EXPECT_TRUE(fast == walk) << "folders of " << slots << " records differ";
    // The task count is the two bytes at offset 2 of the file.
    int16_t stored_count;
    memcpy(&stored_count, fast.data() + 2, 2);
    EXPECT_EQ(stored_count, fast_count);
    // The next round creates JOBS.TSK afresh in both directories.
    remove_tree(fast_dir + "/JOBS.TSK");
    remove_tree(walk_dir + "/JOBS.TSK");
  }
}

TEST_F(Reindex, EmptyFolderGetsEmptyListsAndCountZero) {
  std::mt19937 rng(1);
  // One slot means the header record alone, with no task.
  build_random_folder(fast_dir, 1, rng);
  open_in(fast_dir);
  // A wrong count is planted so that the zero below can only come from the rebuild.
  folder.header.task_count = 12;
  EXPECT_EQ(rebuild_folder_lists(&folder), 0);
  EXPECT_EQ(int{folder.header.task_count}, 0);
  TaskRecord header;
  ASSERT_NE(read_task(0, &header), -1);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) EXPECT_EQ(int{header.next_link[k]}, 0);
}

TEST_F(Reindex, FailedReadLeavesTheFolderUnchanged) {
  std::mt19937 rng(7);
  build_random_folder(fast_dir, 200, rng);  // more pages than the cache holds
  std::vector<unsigned char> before = read_file_bytes(fast_dir + "/JOBS.TSK");
  open_in(fast_dir);
  // Set after the folder is open, so that the failure falls in the rebuild and not in the opening.
  fault_fail_nth_read(3);
  EXPECT_EQ(rebuild_folder_lists(&folder), -1);
  fault_reset();
  ASSERT_EQ(close_task_folder(), 0);
  EXPECT_TRUE(read_file_bytes(fast_dir + "/JOBS.TSK") == before);
}

TEST_F(Reindex, NoOpenFolderIsAFailure) {
  EXPECT_EQ(rebuild_folder_lists(&folder), -1);
  EXPECT_EQ(rebuild_folder_lists_walking(&folder), -1);
}

}  // namespace
