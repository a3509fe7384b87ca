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
  void open_folder(const char *name) {
    ASSERT_EQ(create_task_folder_file(name, "AAA"), 0);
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
  ASSERT_NO_FATAL_FAILURE(open_folder("DAMAGED"));
  std::mt19937 random(9);
  std::vector<int> live;
  uint32_t number = 0;
  ASSERT_NO_FATAL_FAILURE(run_operations(*this, random, 20, nullptr, &live, &number));
  TaskRecord header;
  ASSERT_NE(read_task(0, &header), -1);
  header.next_link[SORT_TASK] = 0;  // the Task list lost its head
  ASSERT_NE(write_task(0, &header), -1);
  SortIndex index;
  ASSERT_EQ(sort_index_build(&index, &folder), 0);
  EXPECT_EQ(index.usable, 0);
  EXPECT_EQ(sort_index_last(&index, SORT_TASK), 0);
  close_task_folder();
}

}  // namespace
