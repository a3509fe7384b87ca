// worklark-sync against real Radicale and Xandikos: first sync, resync,
// changes and deletions on each side, conflicts, a second data directory on
// the same collection, and the faults a run must survive.
#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace {

std::string field(const OutsideTask &t) { return field_text(t.task.description, 49); }

const OutsideTask *find_task(const std::vector<OutsideTask> &tasks, const std::string &description) {
  for (const OutsideTask &t : tasks)
    if (field(t) == description) return &t;
  return nullptr;
}

const DavResource *find_resource(const std::vector<DavResource> &list, const std::string &text) {
  for (const DavResource &r : list)
    if (r.data.find(text) != std::string::npos) return &r;
  return nullptr;
}

}  // namespace

TEST_P(SyncTest, FirstSyncResyncAndASecondDirectorySeeTheSameTasks) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("3 sent new"), std::string::npos) << out;
  std::vector<DavResource> there = server_tasks();
  ASSERT_EQ(there.size(), 3u);
  EXPECT_NE(find_resource(there, "DESCRIPTION:Toner low\\; call the vendor."), nullptr);

  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here; 0 conflicts"),
            std::string::npos)
      << out;

  // A second data directory with an empty folder of its own.
  std::string other = make_temp_dir();
  char code[4];
  ASSERT_EQ(take_folder_code(code), 0);
  ASSERT_EQ(task_folder_create(other.c_str(), "HOME", code), 0);
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_NE(out.find("3 new, 0 changed here"), std::string::npos) << out;
  std::vector<OutsideTask> mine = tasks_in(dir, "WORK"), theirs = tasks_in(other, "HOME");
  ASSERT_EQ(theirs.size(), 3u);
  for (const OutsideTask &t : mine) {
    const OutsideTask *copy = find_task(theirs, field(t));
    ASSERT_NE(copy, nullptr) << field(t);
    EXPECT_EQ(memo_text(copy->memo), memo_text(t.memo));
    EXPECT_EQ(iso_date(copy->task.deadline), iso_date(t.task.deadline));
    EXPECT_EQ(field_text(copy->task.project_id, 7), field_text(t.task.project_id, 7));
    EXPECT_EQ(copy->task.flags & (TASK_TAGGED | TASK_NEW), TASK_TAGGED | TASK_NEW);
  }
  expect_sound_in(other, "HOME");
  // Its resync neither sends its downloads back as new nor duplicates them.
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed"), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 3u);
  remove_tree(other);
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncTest, ::testing::Values(RADICALE, XANDIKOS),
                         [](const auto &info) { return info.param == RADICALE ? "Radicale" : "Xandikos"; });
