// worklark-sync against a real Radicale (the goals' server) and Xandikos on
// 127.0.0.1, run as the built program: the first sync of a 1,000-task folder
// (goal < 10 s), a resync with nothing changed (goal < 300 ms), and a resync
// with 10 tasks changed in the folder and 10 others changed on the server
// (goal < 1 s). Radicale 3.1 checks every PUT's UID against every item of
// the collection, so its first sync grows with the square of the tasks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "config/config_files.h"
#include "openformats/task_text.h"
#include "store/file_names.h"
#include "sync/caldav.h"
#include "sync/dav_servers.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"
#include "test_support.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

constexpr int TASKS = 1000;
constexpr int CHANGES = 10;

bool make_folder(const std::string &dir) {
  char code[4];
  if (load_configuration(dir.c_str(), &config) != CONFIG_LOADED || take_folder_code(dir.c_str(), &config, code) != 0 ||
      task_folder_create(dir.c_str(), "WORK", code) != 0)
    return false;
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, dir.c_str(), "WORK") != 0) return false;
  for (int i = 0; i < TASKS; ++i) {
    TaskRecord t;
    init_header_record(&t);
    set_field(t.description, 49, "Task number " + std::to_string(i));
    set_field(t.project_id, 7, "BULK");
    set_field(t.priority, 1, std::to_string(i % 10));
    memcpy(t.deadline, "040126", 7);
    t.task_number = next_task_number(dir.c_str(), +1);
    int record = record_file_allocate(folder.file);
    if (record <= 0 || write_task(&folder, record, &t) == -1) return false;
  }
  return rebuild_folder_lists(&folder) >= 0 && task_folder_close(&folder) == 0;
}

double timed_sync(const DavServer &server, const std::string &dir, std::string *out) {
  auto start = std::chrono::steady_clock::now();
  int status = run_command(built_program("worklark-sync") + " -D '" + dir + "' --netrc '" + server.netrc +
                               "' WORK '" + server.collection_url + "' 2>&1",
                           out);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

// Ten tasks changed in the folder, ten others on the server.
bool change_both_sides(const DavServer &server, const std::string &dir) {
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, dir.c_str(), "WORK") != 0) return false;
  for (int n = 1; n <= CHANGES; ++n) {
    TaskRecord t;
    if (read_task(&folder, n, &t) == -1) return false;
    set_field(t.description, 49, "Changed here " + std::to_string(n));
    if (write_task(&folder, n, &t) == -1) return false;
  }
  if (rebuild_folder_lists(&folder) < 0 || task_folder_close(&folder) != 0) return false;
  DavSession session;
  std::string why;
  std::vector<DavResource> listed, fetched;
  if (!session.open(server.collection_url, server.netrc, &why) || !dav_list_todos(&session, &listed).ok())
    return false;
  std::vector<std::string> hrefs;
  for (size_t i = listed.size() - CHANGES; i < listed.size(); ++i) hrefs.push_back(listed[i].href);
  if (!dav_fetch(&session, hrefs, &fetched).ok()) return false;
  for (DavResource &r : fetched) {
    size_t at = r.data.find("SUMMARY:");
    r.data.insert(at + 8, "Changed there ");
    if (!dav_put(&session, r.href, r.data, r.etag).ok()) return false;
  }
  return true;
}

void BM_Sync(benchmark::State &state) {
  for (auto _ : state) {
    DavServer server;
    std::string why, out;
    if (!server.start(static_cast<DavServerKind>(state.range(0)), &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    std::string dir = make_temp_dir();
    if (!make_folder(dir)) {
      state.SkipWithError("the folder could not be made");
      return;
    }
    double first = timed_sync(server, dir, &out);
    double unchanged = timed_sync(server, dir, &out);
    bool changed = change_both_sides(server, dir);
    double ten = changed ? timed_sync(server, dir, &out) : -1;
    server.stop();
    remove_tree(dir);
    if (first < 0 || unchanged < 0 || ten < 0) {
      state.SkipWithError(("a sync failed: " + out).c_str());
      return;
    }
    state.SetIterationTime(first);
    state.counters["first_sync_1000_s"] = first;
    state.counters["resync_unchanged_ms"] = unchanged * 1000;
    state.counters["resync_10_each_side_ms"] = ten * 1000;
  }
}
BENCHMARK(BM_Sync)
    ->ArgName("xandikos")
    ->Arg(RADICALE)
    ->Arg(XANDIKOS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
