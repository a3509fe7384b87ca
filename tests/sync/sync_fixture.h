// A data directory with a task folder and a real CalDAV server with a task
// collection: the fixture of the worklark-sync tests. The program runs as a
// separate process, as a user runs it.
#pragma once
#include <functional>

#include "dav_servers.h"
#include "openformats/open_formats_fixture.h"
#include "sync/caldav.h"
#include "tasks/reindex.h"

class SyncTest : public OpenFormatsTest, public ::testing::WithParamInterface<DavServerKind> {
 protected:
  DavServer server;
  void SetUp() override {
    OpenFormatsTest::SetUp();
    std::string why;
    ASSERT_TRUE(server.start(GetParam(), &why)) << why;
  }
  void TearDown() override {
    server.stop();
    OpenFormatsTest::TearDown();
  }

  // Runs worklark-sync on folder `name` of `directory`; its exit status,
  // with what it printed (both streams) in `output`.
  int sync(const std::string &directory, const char *name, std::string *output, const std::string &url = "",
           const std::string &netrc = "") {
    std::string command = built_program("worklark-sync") + " -D '" + directory + "' --netrc '" +
                          (netrc.empty() ? server.netrc : netrc) + "' " + name + " '" +
                          (url.empty() ? server.collection_url : url) + "' 2>&1";
    return run_command(command, output);
  }

  std::vector<DavResource> server_tasks() {
    DavSession session;
    std::string why;
    EXPECT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
    std::vector<DavResource> listed, fetched;
    EXPECT_TRUE(dav_list_todos(&session, &listed).ok());
    std::vector<std::string> hrefs;
    for (const DavResource &r : listed) hrefs.push_back(r.href);
    EXPECT_TRUE(dav_fetch(&session, hrefs, &fetched).ok());
    return fetched;
  }

  // Changes the tasks of a folder in `directory` as the program's screens
  // would: `change` gets each record and returns what to do with it.
  enum Edit { KEEP, WRITE, DELETE };
  void edit_folder(const std::string &directory, const char *name, const std::function<Edit(TaskRecord *)> &change) {
    TaskFolder folder;
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_open(&folder, directory.c_str(), name), 0);
    uint32_t slots = record_file_slot_count(folder.file);
    for (uint32_t n = 1; n < slots; ++n) {
      TaskRecord t;
      int flag = read_task(&folder, static_cast<int>(n), &t);
      if (flag == -1 || !(flag & RECORD_IN_USE)) continue;
      Edit edit = change(&t);
      if (edit == WRITE) {
        ASSERT_NE(write_task(&folder, static_cast<int>(n), &t), -1);
      } else if (edit == DELETE) {
        ASSERT_TRUE(record_file_delete(folder.file, static_cast<uint16_t>(n)));
      }
    }
    ASSERT_GE(rebuild_folder_lists(&folder), 0);
    ASSERT_EQ(task_folder_close(&folder), 0);
  }

  // The tasks of folder `name` in `directory`.
  std::vector<OutsideTask> tasks_in(const std::string &directory, const char *name) {
    std::vector<OutsideTask> tasks;
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, directory.c_str(), name), 0);
    EXPECT_EQ(collect_tasks(&folder, directory.c_str(), false, &tasks), 0);
    task_folder_close(&folder);
    return tasks;
  }

  void expect_sound_in(const std::string &directory, const char *name) {
    FolderCheck result;
    EXPECT_EQ(check_folder_file(directory.c_str(), (std::string(name) + ".TSK").c_str(), &result), CHECK_SOUND)
        << result.message;
  }
};
