// The ids of tasks outside: unique to a data directory, stable across
// exports, kept for a task that arrived with one; an import that meets
// tasks the folder holds changes them instead of adding them again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "open_formats_fixture.h"
#include "openformats/task_json.h"

using nlohmann::json;

class IdentityTest : public OpenFormatsTest {
 protected:
  int ours(const char *program, const std::string &directory, const std::string &arguments, std::string *output) {
    return run_command(built_program(program) + " -D '" + directory + "' " + arguments + " 2>&1", output);
  }
  // Takes `text` into folder `name` in-process, as the import does.
  AddFailure take_in(const char *name, const std::string &text, ImportCounts *counts) {
    JsonImport input;
    EXPECT_TRUE(tasks_from_json(text, &input)) << input.error;
    TaskIds held;
    std::string error;
    EXPECT_EQ(task_ids_open(dir.c_str(), &held, true, &error), 0) << error;
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    AddFailure failure = add_outside_tasks(&folder, dir.c_str(), &input.tasks, &held, counts);
    task_folder_close(&folder);
    task_ids_close(&held);
    return failure;
  }
};

TEST_F(IdentityTest, EachDataDirectoryGivesItsOwnStableIds) {
  // Two fresh data directories, each with a task 1 in a folder of code AAA.
  std::string alice = make_temp_dir(), bob = make_temp_dir(), output;
  std::vector<std::string> uuids;
  for (const std::string &d : {alice, bob}) {
    ASSERT_EQ(ours("worklark-import", d, "WORK " + write_input("one.json", "[{\"description\":\"Same task\"}]"), &output),
              0)
        << output;
    std::string first, second;
    ASSERT_EQ(ours("worklark-export", d, "WORK --format json", &first), 0) << first;
    ASSERT_EQ(ours("worklark-export", d, "WORK --format json", &second), 0);
    EXPECT_EQ(first, second);  // the same bytes every time
    std::string ical_first, ical_second;
    ASSERT_EQ(ours("worklark-export", d, "WORK --format ical", &ical_first), 0);
    ASSERT_EQ(ours("worklark-export", d, "WORK --format ical", &ical_second), 0);
    EXPECT_EQ(ical_first, ical_second);
    json tasks = json::parse(first);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["wltask"], "0000000001");
    uuids.push_back(tasks[0]["uuid"]);
    EXPECT_TRUE(is_uuid(uuids.back())) << uuids.back();
  }
  EXPECT_NE(uuids[0], uuids[1]);
  remove_tree(alice);
  remove_tree(bob);
}

TEST_F(IdentityTest, ReimportChangesWhatTheFolderHoldsAndAddsTheRest) {
  make_folder("WORK", sample_shapes());
  json tasks = json::parse(tasks_to_json(export_set("WORK")));
  tasks[0]["description"] = "Printer fixed";
  tasks[1]["annotations"] = json::array({json{{"entry", "20260301T000000Z"}, {"description", "a new memo"}}});
  tasks[2].erase("annotations");
  tasks.push_back(json{{"description", "Arrived from outside"}, {"uuid", "AAAAAAAA-1111-4222-8333-444444444444"}});
  ImportCounts counts;
  ASSERT_EQ(take_in("WORK", tasks.dump(), &counts), ADD_OK);
  EXPECT_EQ(counts.added, 1);
  EXPECT_EQ(counts.changed, 3);
  expect_sound("WORK");
  std::vector<OutsideTask> work = folder_tasks("WORK");
  ASSERT_EQ(work.size(), 4u);
  EXPECT_EQ(field_text(work[0].task.description, 49), "Printer fixed");
  EXPECT_EQ(work[0].task.flags, TASK_TAGGED);  // a changed task keeps its number and flags
  EXPECT_EQ(memo_text(work[1].memo), "a new memo");
  EXPECT_EQ(work[1].task.memo_mark, '+');
  EXPECT_EQ(work[2].memo, "");
  EXPECT_EQ(work[2].task.memo_mark, ' ');
  EXPECT_FALSE(file_exists(path(memo_file_name("AAA", 3)) + ".MMO"));

  // The arrival goes out with the uuid it came with (in lower case, as
  // task managers write it), and the same file again changes nothing.
  json again = json::parse(tasks_to_json(export_set("WORK")));
  EXPECT_EQ(again[3]["uuid"], "aaaaaaaa-1111-4222-8333-444444444444");
  EXPECT_EQ(again[0]["uuid"], tasks[0]["uuid"]);
  ASSERT_EQ(take_in("WORK", tasks.dump(), &counts), ADD_OK);
  EXPECT_EQ(counts.added, 0);
  EXPECT_EQ(counts.changed, 0);
  EXPECT_EQ(counts.unchanged, 4);
  EXPECT_EQ(folder_tasks("WORK").size(), 4u);
}

TEST_F(IdentityTest, AFailedChangeLeavesEveryTaskAndMemoAsItWas) {
  make_folder("WORK", sample_shapes());
  json tasks = json::parse(tasks_to_json(export_set("WORK")));
  for (json &t : tasks) {
    t["description"] = "changed";
    t["annotations"] = json::array({json{{"entry", "20260301T000000Z"}, {"description", "other memo"}}});
  }
  tasks.push_back(json{{"description", "new"}, {"uuid", "aaaaaaaa-1111-4222-8333-444444444444"}});
  std::vector<unsigned char> ids_before = read_file_bytes(path("TASKIDS.CFG"));
  std::vector<OutsideTask> before = folder_tasks("WORK");
  std::string snapshot = dir + "/../" + dir.substr(dir.rfind('/') + 1) + ".before";
  ASSERT_EQ(run_command("cp -a '" + dir + "' '" + snapshot + "'", nullptr), 0);
  int failed = 0;
  AddFailure failure = ADD_OK;
  for (int n = 1; n <= 16; ++n) {
    fault_fail_nth_write(n);
    ImportCounts counts;
    failure = take_in("WORK", tasks.dump(), &counts);
    fault_reset();
    if (failure == ADD_OK) {
      // Put the directory back for the next count (SYS.CFG's writes are retried).
      std::string output;
      ASSERT_EQ(run_command("find '" + dir + "' -mindepth 1 -delete && cp -a '" + snapshot + "/.' '" + dir + "' 2>&1", &output),
                0)
          << output;
      continue;
    }
    ++failed;
    EXPECT_EQ(failure, ADD_WRITE_FAILED) << n;
    expect_sound("WORK");
    std::vector<OutsideTask> now = folder_tasks("WORK");
    ASSERT_EQ(now.size(), before.size()) << n;
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(memcmp(&now[i].task, &before[i].task, sizeof(TaskRecord)), 0) << "write " << n << " task " << i;
      EXPECT_EQ(now[i].memo, before[i].memo) << "write " << n << " task " << i;
    }
  }
  EXPECT_EQ(failure, ADD_OK) << "the last write counted should come after the import's last";
  EXPECT_GE(failed, 3);
  remove_tree(snapshot);
  // What the failed runs added to TASKIDS.CFG names numbers no task has.
  EXPECT_GE(read_file_bytes(path("TASKIDS.CFG")).size(), ids_before.size());
}

TEST_F(IdentityTest, OneUuidTwiceInAFileIsRefusedWithItsPlace) {
  JsonImport result;
  EXPECT_FALSE(tasks_from_json("[{\"description\":\"a\",\"uuid\":\"aaaaaaaa-1111-4222-8333-444444444444\"},"
                               "{\"description\":\"b\"},"
                               "{\"description\":\"c\",\"uuid\":\"AAAAAAAA-1111-4222-8333-444444444444\"}]",
                               &result));
  EXPECT_NE(result.error.find("entry 3 (line 1): uuid aaaaaaaa-1111-4222-8333-444444444444 again (entry 1, line 1 has it)"),
            std::string::npos)
      << result.error;
  EXPECT_FALSE(tasks_from_json("[{\"description\":\"a\",\"uuid\":\"not-a-uuid\"}]", &result));
  EXPECT_NE(result.error.find("\"uuid\" is not a uuid"), std::string::npos) << result.error;
}

// The file is made under a scratch name, synced, renamed and its directory
// synced: a failure of either sync is said, and the next open goes on with
// the file that is there (or makes it) and leaves no scratch file.
TEST_F(IdentityTest, AFailedSyncWhileMakingTheIdFileIsSaid) {
  std::string probe;
  TaskIds made;
  ASSERT_EQ(task_ids_open(dir.c_str(), &made, false, &probe), 0) << probe;
  task_ids_close(&made);
  const std::vector<std::string> files = find_files(dir.c_str(), "*");  // with TASKIDS.CFG
  int failures = 0;
  for (int n = 1; n < 10; ++n) {
    unlink(path("TASKIDS.CFG").c_str());
    TaskIds ids;
    std::string error;
    fault_fail_nth_sync(n);
    int opened = task_ids_open(dir.c_str(), &ids, false, &error);
    fault_reset();
    task_ids_close(&ids);
    if (opened == 0) break;
    ++failures;
    EXPECT_NE(error.find("TASKIDS.CFG could not be made"), std::string::npos) << n << ": " << error;
    ASSERT_EQ(task_ids_open(dir.c_str(), &ids, false, &error), 0) << n << ": " << error;
    EXPECT_EQ(ids.directory_id.size(), 32u);
    task_ids_close(&ids);
    EXPECT_EQ(find_files(dir.c_str(), "*"), files) << n;
  }
  EXPECT_EQ(failures, 2);  // the file's sync, the directory's
}

TEST_F(IdentityTest, ADamagedIdFileIsRefusedAndNotRemade) {
  make_folder("WORK", sample_shapes());
  write_file_bytes(path("TASKIDS.CFG"), {'x', '\n'});
  std::string output;
  EXPECT_EQ(ours("worklark-export", dir, "WORK --format json", &output), 1);
  EXPECT_NE(output.find("TASKIDS.CFG is damaged"), std::string::npos) << output;
  EXPECT_EQ(ours("worklark-import", dir, "WORK " + write_input("in.json", "[{\"description\":\"x\"}]"), &output), 1);
  EXPECT_NE(output.find("TASKIDS.CFG is damaged"), std::string::npos) << output;
  EXPECT_EQ(read_file_bytes(path("TASKIDS.CFG")), (std::vector<unsigned char>{'x', '\n'}));
  EXPECT_EQ(folder_tasks("WORK").size(), 3u);
  // A CSV export carries no ids and does not need the file.
  EXPECT_EQ(ours("worklark-export", dir, "WORK --format csv", &output), 0) << output;
}

TEST_F(IdentityTest, OnlyIdsThatALineCanHoldAreKept) {
  EXPECT_TRUE(keepable_id("5b846bcb928f4ff1b6790b02ddad4ff1@vm"));
  EXPECT_TRUE(keepable_id("with a blank"));
  for (const std::string &id : {std::string(), std::string("two\nlines"), std::string("cr\r"), std::string(256, 'x')})
    EXPECT_FALSE(keepable_id(id)) << id;
  // The file keeps the others, one per line, after a last line cut short.
  std::string text = std::string("WORKLARK TASKIDS 1 ") + FIXTURE_DIRECTORY_ID + "\n7 cut-sho";
  write_file_bytes(path("TASKIDS.CFG"), std::vector<unsigned char>(text.begin(), text.end()));
  TaskIds held;
  std::string error;
  ASSERT_EQ(task_ids_open(dir.c_str(), &held, true, &error), 0) << error;
  EXPECT_TRUE(held.outside.empty());
  ASSERT_EQ(task_ids_append(&held, {{8, "with a blank"}}), 0);
  task_ids_close(&held);
  ASSERT_EQ(task_ids_open(dir.c_str(), &held, false, &error), 0) << error;
  task_ids_close(&held);
  EXPECT_EQ(held.outside, (std::unordered_map<uint32_t, std::string>{{8, "with a blank"}}));
  EXPECT_EQ(outside_uid(held, 8), "with a blank");
  EXPECT_EQ(outside_uuid(held, 8), std::string(FIXTURE_UUID_PREFIX) + "00000008");
}

TEST_F(IdentityTest, TwoEntriesNamingOneTaskByItsTwoIdsAreRefused) {
  std::string output;
  ASSERT_EQ(run("worklark-import",
                "WORK " + write_input("in.json", "[{\"description\":\"a\",\"uuid\":\"aaaaaaaa-1111-4222-8333-444444444444\"}]"),
                &output),
            0)
      << output;
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  // The task's own uuid (number 1 of this directory) and the one it came with.
  std::string own = std::string(FIXTURE_UUID_PREFIX) + "00000001";
  EXPECT_EQ(run("worklark-import",
                "WORK " + write_input("both.json", "[{\"description\":\"b\",\"uuid\":\"" + own +
                                                       "\"},\n{\"description\":\"c\",\"uuid\":\"aaaaaaaa-1111-4222-8333-444444444444\"}]"),
                &output),
            1);
  EXPECT_NE(output.find("folder WORK: entry 1 (line 1) and entry 2 (line 2) are the same task of the folder (by its two "
                        "ids); nothing added"),
            std::string::npos)
      << output;
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);
}
