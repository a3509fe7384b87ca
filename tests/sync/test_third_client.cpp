// A third real client on the same collection: vdirsyncer syncing a vdir
// with the server, todoman reading and changing the tasks in that vdir.
// Missing programs fail the test and name their Debian package.
#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace {

// True needs both a zero exit and a printed path. ADD_FAILURE records the failure but doesn't
// leave the test, so a caller must return on false.
bool have(const char *program) {
  std::string found;
  if (run_command(std::string("command -v ") + program, &found) == 0 && !found.empty()) return true;
  ADD_FAILURE() << "peer program '" << program << "' not found: install the Debian package " << program;
  return false;
}

void write_text(const std::string &path, const std::string &text) {
  write_file_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace

class ThirdClientTest : public SyncTest {
 protected:
  std::string peer;
  void SetUp() override {
    SyncTest::SetUp();
    peer = dir + "/peer";
    ASSERT_EQ(run_command("mkdir -p '" + peer + "/vdir' '" + peer + "/status'", nullptr), 0);
    // For the other server kind the string is empty, which leaves both keys out of the remote
    // storage section.
    std::string login = server.kind == RADICALE ? "username = \"alice\"\npassword = \"s3cret-pass\"\n" : "";
    // `collections = null` pairs the two storages directly, so the .ics files sit in vdir/ itself
    // and not in a subdirectory per collection.
    write_text(peer + "/vdirsyncer", "[general]\nstatus_path = \"" + peer + "/status/\"\n"
               "[pair tasks]\na = \"local\"\nb = \"remote\"\ncollections = null\n"
               "[storage local]\ntype = \"filesystem\"\npath = \"" + peer + "/vdir/\"\nfileext = \".ics\"\n"
               "[storage remote]\ntype = \"caldav\"\nurl = \"" + server.collection_url + "\"\n" + login);
    write_text(peer + "/todoman.py", "path = \"" + peer + "/vdir\"\ndate_format = \"%Y-%m-%d\"\n"
               "time_format = \"%H:%M\"\ndefault_list = \"vdir\"\ncache_path = \"" + peer + "/cache.sqlite3\"\n"
               "default_due = 0\n");
  }
  // vdirsyncer refuses to sync a pair before discovery, so the first call runs discover, with
  // `yes` answering its prompts. The flag is set only on success: a failed discover returns -1 and
  // is tried again next time.
  int vdirsyncer(std::string *out) {
    std::string config = "vdirsyncer -c '" + peer + "/vdirsyncer' ";
    if (!discovered && run_command("yes | " + config + "discover 2>&1", out) != 0) return -1;
    discovered = true;
    return run_command(config + "sync 2>&1", out);
  }
  bool discovered = false;
  int todoman(const std::string &args, std::string *out) {
    return run_command("todoman --config '" + peer + "/todoman.py' " + args + " 2>&1", out);
  }
  // todoman's id of the task whose line holds `text`, or "".
  std::string todo_id(const std::string &text) {
    std::string out;
    todoman("list --status ANY", &out);
    size_t at = out.find(text);
    if (at == std::string::npos) return "";
    // Steps back to the start of the matching line and takes its first run of digits up to a
    // space: "[ ] 3 No dates at all" gives "3". The id must therefore come before any other number
    // in the line.
    size_t line = out.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    size_t digits = out.find_first_of("0123456789", line);
    return out.substr(digits, out.find(' ', digits) - digits);
  }
};

TEST_P(ThirdClientTest, VdirsyncerAndTodomanSeeAndChangeTheSameTasks) {
  if (!have("vdirsyncer") || !have("todoman")) return;
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  ASSERT_EQ(vdirsyncer(&out), 0) << out;
  ASSERT_EQ(todoman("list", &out), 0) << out;
  EXPECT_NE(out.find("No dates at all"), std::string::npos) << out;

  // The other client adds a task and completes one of ours.
  ASSERT_EQ(todoman("new -l vdir 'Buy toner'", &out), 0) << out;
  std::string id = todo_id("No dates at all");
  ASSERT_FALSE(id.empty()) << out;
  ASSERT_EQ(todoman("done " + id, &out), 0) << out;
  ASSERT_EQ(vdirsyncer(&out), 0) << out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // The new one is "Buy toner", the changed one the completed task.
  EXPECT_NE(out.find("1 new, 1 changed here"), std::string::npos) << out;
  std::vector<OutsideTask> here = tasks_in(dir, "WORK");
  ASSERT_EQ(here.size(), 4u);
  bool found_new = false, found_done = false;
  for (const OutsideTask &t : here) {
    std::string d = field_text(t.task.description, 49);
    if (d == "Buy toner") found_new = (t.task.flags & TASK_NEW) != 0;
    if (d == "No dates at all") found_done = !iso_date(t.task.date_completed).empty();
  }
  EXPECT_TRUE(found_new);
  EXPECT_TRUE(found_done);
  expect_sound_in(dir, "WORK");

  // Our change reaches the other client.
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "Buy toner") return KEEP;
    set_field(t->description, 49, "Buy toner, two boxes");
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  ASSERT_EQ(vdirsyncer(&out), 0) << out;
  ASSERT_EQ(todoman("list", &out), 0) << out;
  EXPECT_NE(out.find("Buy toner, two boxes"), std::string::npos) << out;
  // Still four: the rename must update the existing task on the server, not add a second one.
  EXPECT_EQ(server_tasks().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Servers, ThirdClientTest, ::testing::Values(RADICALE, XANDIKOS),
                         [](const auto &info) { return info.param == RADICALE ? "Radicale" : "Xandikos"; });
