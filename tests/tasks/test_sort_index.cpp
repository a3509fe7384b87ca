// The in-memory index of the sorted lists against the walking insert: the
// same random operations on two copies of a folder, one linked by walking
// the lists and one through the index, must leave byte-identical files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "data_dir_fixture.h"
#include "folder_fixture.h"
#include "tasks/folder_check.h"
#include "tasks/sort_index.h"
#include "tasks/task_fields.h"
#include "tasks/task_folder.h"
#include "test_support.h"

namespace {

// Keys from small sets, so that many tasks tie.
void random_task(std::mt19937 &random, uint32_t number, TaskRecord *task) {
  init_header_record(task);
  static const char *const PRIORITIES[] = {" ", "1", "2", "3"};
  static const char *const NAMES[] = {"            ", "ANN         ", "bob         ", "Bob         "};
  static const char *const DATES[] = {"      ", "030526", "030626", "123199", "02 026"};
  memcpy(task->priority, PRIORITIES[random() % 4], 1);
  memcpy(task->assigned_to, NAMES[random() % 4], 12);
  memcpy(task->systems_affected, random() % 2 ? "NET             " : "net             ", 16);
  memcpy(task->deadline, DATES[random() % 5], 6);
  memcpy(task->start_date, DATES[random() % 5], 6);
  memcpy(task->date_reported, DATES[random() % 5], 6);
  task->task_number = number;
}

// Runs `steps` random adds, deletes and deadline changes on the open folder;
// with an index they link through it, else by walking.
void run_operations(FolderFixture &fx, std::mt19937 &random, int steps, SortIndex *index, std::vector<int> *live,
                    uint32_t *number) {
  for (int i = 0; i < steps; ++i) {
    int what = static_cast<int>(random() % 10);
    if (what < 6 || live->empty()) {
      TaskRecord task;
      random_task(random, ++*number, &task);
      int r = record_file_allocate(fx.folder.file);
      ASSERT_GT(r, 0);
      if (index) {
        ASSERT_EQ(sort_index_link_all(index, &task, r), 0);
      } else {
        fx.folder.current_record = r;
        fx.task_link_all(&task);
      }
      live->push_back(r);
      continue;
    }
    size_t pick = random() % live->size();
    int r = (*live)[pick];
    TaskRecord task;
    ASSERT_NE(fx.read_task(r, &task), -1);
    if (what < 8) {
      if (index) {
        ASSERT_EQ(sort_index_unlink_all(index, &task, r), 0);
      } else {
        fx.folder.current_record = r;
        fx.task_unlink_all(&task);
      }
      record_file_delete(fx.folder.file, static_cast<uint16_t>(r));
      live->erase(live->begin() + static_cast<long>(pick));
      continue;
    }
    static const char *const DEADLINES[] = {"      ", "030526", "040126"};
    const char *deadline = DEADLINES[random() % 3];
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) {
      if (index) {
        ASSERT_EQ(sort_index_unlink(index, &task, k, r), 0);
      } else {
        fx.folder.current_record = r;
        fx.task_unlink(&task, k);
      }
    }
    memcpy(task.deadline, deadline, 6);
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) {
      if (index) {
        ASSERT_EQ(sort_index_link(index, &task, k, r), 0);
      } else {
        fx.folder.current_record = r;
        fx.task_link(&task, k);
      }
    }
    if (index) {
      ASSERT_NE(fx.write_task(r, &task), -1);
    }
  }
}

class SortIndexTest : public DataDirTest, public FolderFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    directory = data_directory;
  }
  void open_folder(const char *name) {
    ASSERT_EQ(create_task_folder_file(data_directory, name, "AAA"), 0);
    snprintf(folder.name, sizeof folder.name, "%s", name);
    ASSERT_EQ(open_task_folder(), 0);
  }
  // Builds folder `name`: `walked` steps by walking, then `indexed` steps
  // through an index built from what is there (or walking, when not used).
  void build(const char *name, unsigned seed, int walked, int indexed, bool use_index) {
    ASSERT_NO_FATAL_FAILURE(open_folder(name));
    std::mt19937 random(seed);
    std::vector<int> live;
    uint32_t number = 0;
    ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, walked, nullptr, &live, &number));
    SortIndex index;
    if (use_index) {
      ASSERT_EQ(sort_index_build(&index, &folder), 0);
      ASSERT_EQ(index.usable, 1);
    }
    ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, indexed, use_index ? &index : nullptr, &live, &number));
    folder.header.task_count = static_cast<int16_t>(live.size());
    ASSERT_EQ(close_task_folder(), 0);
  }
};

TEST_F(SortIndexTest, RandomFoldersGiveTheLinksOfTheWalkingInsert) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    ASSERT_NO_FATAL_FAILURE(build("WALKED", seed, 60, 300, false));
    ASSERT_NO_FATAL_FAILURE(build("INDEXED", seed, 60, 300, true));
    EXPECT_EQ(read_file_bytes(path("WALKED.TSK")), read_file_bytes(path("INDEXED.TSK"))) << "seed " << seed;
    FolderCheck check;
    EXPECT_EQ(check_folder_file(dir.c_str(), "INDEXED.TSK", &check), CHECK_SOUND) << check.message;
    remove(path("WALKED.TSK").c_str());
    remove(path("INDEXED.TSK").c_str());
  }
}

TEST_F(SortIndexTest, RemovingManyAtOnceEqualsRemovingOneByOne) {
  for (bool at_once : {false, true}) {
    const char *name = at_once ? "ATONCE" : "ONEBYONE";
    ASSERT_NO_FATAL_FAILURE(open_folder(name));
    std::mt19937 random(7);
    std::vector<int> live;
    uint32_t number = 0;
    ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, 200, nullptr, &live, &number));
    std::vector<int> doomed;
    for (size_t i = 0; i < live.size(); i += 2) doomed.push_back(live[i]);
    SortIndex index;
    if (at_once) {
      ASSERT_EQ(sort_index_build(&index, &folder), 0);
      ASSERT_EQ(sort_index_remove_many(&index, doomed), 0);
    } else {
      for (int r : doomed) {
        TaskRecord task;
        ASSERT_NE(read_task(r, &task), -1);
        task.flags = 0;
        task_unlink_all(&task);
        record_file_delete(folder.file, static_cast<uint16_t>(r));
      }
    }
    folder.header.task_count = static_cast<int16_t>(live.size() - doomed.size());
    ASSERT_EQ(close_task_folder(), 0);
  }
  EXPECT_EQ(read_file_bytes(path("ONEBYONE.TSK")), read_file_bytes(path("ATONCE.TSK")));
}

TEST_F(SortIndexTest, DamagedListsMakeTheIndexFallBackToWalking) {
  // The Task list loses its head; the last task of the Deadline list gets
  // the earliest deadline there is without being moved.
  for (bool lost_head : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(open_folder(lost_head ? "NOHEAD" : "UNSORTED"));
    std::mt19937 random(9);
    std::vector<int> live;
    uint32_t number = 0;
    ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, 20, nullptr, &live, &number));
    ASSERT_GE(live.size(), 2u);
    SortIndex index;
    ASSERT_EQ(sort_index_build(&index, &folder), 0);
    ASSERT_EQ(index.usable, 1);
    int damaged_order = lost_head ? SORT_TASK : SORT_DEADLINE;
    if (lost_head) {
      TaskRecord header;
      ASSERT_NE(read_task(0, &header), -1);
      header.next_link[SORT_TASK] = 0;
      ASSERT_NE(write_task(0, &header), -1);
    } else {
      int last = sort_index_last(&index, SORT_DEADLINE);
      TaskRecord task;
      ASSERT_NE(read_task(last, &task), -1);
      memcpy(task.deadline, "010180", 6);
      ASSERT_NE(write_task(last, &task), -1);
    }
    ASSERT_EQ(sort_index_build(&index, &folder), 0);
    EXPECT_EQ(index.usable, 0);
    EXPECT_EQ(sort_index_last(&index, damaged_order), 0);
    close_task_folder();
  }
}

// A search from any task of any list finds the first match at or after it
// in list order, near it or far from it (where the copies are tried in
// memory order), as a walk along the list finds it.
TEST_F(SortIndexTest, SearchFindsTheFirstMatchInListOrderFromAnyTask) {
  ASSERT_NO_FATAL_FAILURE(open_folder("SEARCH"));
  std::mt19937 random(21);
  std::vector<int> live;
  uint32_t number = 0;
  ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, 600, nullptr, &live, &number));
  for (int r : live) {
    TaskRecord task;
    ASSERT_NE(read_task(r, &task), -1);
    snprintf(task.description, sizeof task.description, random() % 80 ? "plain %d" : "has a needle %d", r);
    ASSERT_NE(write_task(r, &task), -1);
  }
  SortIndex index;
  ASSERT_EQ(sort_index_build(&index, &folder), 0);
  ASSERT_EQ(index.usable, 1);
  int far_matches = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    std::vector<int> order;
    TaskRecord task;
    ASSERT_NE(read_task(0, &task), -1);
    for (int r = task.next_link[k]; r > 0; r = task.next_link[k]) {
      order.push_back(r);
      ASSERT_NE(read_task(r, &task), -1);
    }
    ASSERT_EQ(order.size(), live.size());
    for (size_t from = 0; from < order.size(); ++from) {
      int expected = 0;
      size_t i = from;
      for (; i < order.size() && expected == 0; ++i) {
        ASSERT_NE(read_task(order[i], &task), -1);
        if (task_matches(&task, "NEEDLE")) expected = order[i];
      }
      if (expected != 0 && i - from > 100) ++far_matches;
      ASSERT_EQ(sort_index_find(&index, k, order[from], "NEEDLE"), expected) << "order " << k << " from " << from;
    }
  }
  EXPECT_GT(far_matches, 0);  // some matches lie beyond the tasks tried in list order
  EXPECT_EQ(sort_index_find(&index, SORT_TASK, 0, "NEEDLE"), -1);
  close_task_folder();
}

// The bytes the index checks lists with order tasks as task_sorts_after
// does, over fields of odd bytes: lower case, zero bytes inside a field,
// bytes above 127, blank and invalid dates, numbers of every size.
TEST(SortKeyTest, KeyBytesOrderAsTheTasksSort) {
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'A', 'b', 'B', ' ', '\0', '1', '9', '\x84', '\xE9', 'z', '{'};
  static const char *const DATES[] = {"      ", "010180", "123179", "022900", "022904", "13 126", "0101\0\0", "063026"};
  auto random_text = [&](char *field, size_t width) {
    for (size_t i = 0; i < width; ++i) field[i] = alphabet[random() % sizeof alphabet];
  };
  auto random_record = [&](TaskRecord *task) {
    init_header_record(task);
    random_text(task->priority, sizeof task->priority);
    random_text(task->assigned_to, sizeof task->assigned_to);
    random_text(task->systems_affected, sizeof task->systems_affected);
    memcpy(task->deadline, DATES[random() % 8], 6);
    memcpy(task->date_reported, DATES[random() % 8], 6);
    memcpy(task->start_date, DATES[random() % 8], 6);
    task->task_number = random() % 3 ? static_cast<uint32_t>(random() % 300) : static_cast<uint32_t>(random());
  };
  for (int i = 0; i < 20000; ++i) {
    TaskRecord a, b;
    random_record(&a);
    // Every other pair shares most of its fields, so that ties and the later keys are reached.
    if (i % 2) {
      b = a;
      if (random() % 2) b.assigned_to[random() % sizeof b.assigned_to] = alphabet[random() % sizeof alphabet];
      if (random() % 2) memcpy(b.deadline, DATES[random() % 8], 6);
      if (random() % 2) b.priority[random() % 2] = alphabet[random() % sizeof alphabet];
    } else {
      random_record(&b);
    }
    for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
      unsigned char ka[SORT_KEY_SIZE], kb[SORT_KEY_SIZE];
      sort_key_of(&a, k, ka);
      sort_key_of(&b, k, kb);
      int bytes = memcmp(ka, kb, static_cast<size_t>(sort_key_size(k)));
      int sorts = task_sorts_after(&a, &b, k) - task_sorts_after(&b, &a, k);
      ASSERT_EQ((bytes > 0) - (bytes < 0), sorts) << "order " << k << " pair " << i;
    }
  }
}

}  // namespace
