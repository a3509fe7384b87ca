// worklark-sync against a real Radicale (the goals' server) and Xandikos on
// 127.0.0.1, run as the built program: the first sync of a 1,000-task folder
// (goal < 10 s), a resync with nothing changed (goal < 300 ms), and a resync
// with 10 tasks changed in the folder and 10 others changed on the server
// (goal < 1 s), then a second resync with nothing changed. Radicale 3.1
// checks every new item's UID against every item of the collection and
// Xandikos commits the whole git tree for each, so a first sync grows with
// the square of the tasks. BM_PutFloor gives each server's own floor beside
// it: the same number of new VTODOs sent by a bare libcurl loop (Basic
// sent at once, nothing read back, keep-alive where the server keeps the
// connection: Radicale's own server answers HTTP/1.0 and closes it), over
// one connection or several in parallel, then ten more one at a time into
// the full collection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

double load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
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

const char *server_label(int kind) { return kind == RADICALE ? "Radicale" : "Xandikos"; }

std::string floor_todo(int i) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//floor//EN\r\nBEGIN:VTODO\r\nUID:floor-" +
         std::to_string(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Task number " + std::to_string(i) +
         "\r\nPRIORITY:5\r\nDUE;VALUE=DATE:20260401\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

size_t drop_body(char *, size_t size, size_t count, void *) { return size * count; }

// One PUT on `curl`, set up to be added to the multi handle.
void prepare_put(CURL *curl, const DavServer &server, int i, std::string *body, curl_slist *lines) {
  *body = floor_todo(i);
  std::string url = server.collection_url + "floor-" + std::to_string(i) + ".ics";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, drop_body);
  if (!server.login.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
  }
}

// Sends the new VTODOs numbered `first` to `end` - 1 over `connections`
// parallel connections; the seconds taken, or -1 when a PUT was not
// answered 201.
double put_floor(const DavServer &server, int first, int end, int connections) {
  CURLM *multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(connections));
  curl_slist *lines = curl_slist_append(nullptr, "Content-Type: text/calendar; charset=utf-8");
  lines = curl_slist_append(lines, "If-None-Match: *");
  lines = curl_slist_append(lines, "Expect:");
  std::vector<CURL *> handles(connections);
  std::vector<std::string> bodies(connections);
  int next = first, failed = 0;
  auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < connections && next < end; ++c) {
    handles[c] = curl_easy_init();
    prepare_put(handles[c], server, next++, &bodies[c], lines);
    curl_multi_add_handle(multi, handles[c]);
  }
  int running = 1;
  while (running) {
    curl_multi_perform(multi, &running);
    int left;
    while (CURLMsg *done = curl_multi_info_read(multi, &left)) {
      if (done->msg != CURLMSG_DONE) continue;
      CURL *curl = done->easy_handle;
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      if (done->data.result != CURLE_OK || status != 201) ++failed;
      curl_multi_remove_handle(multi, curl);
      if (next < end) {
        size_t c = std::find(handles.begin(), handles.end(), curl) - handles.begin();
        prepare_put(curl, server, next++, &bodies[c], lines);
        curl_multi_add_handle(multi, curl);
        running = 1;
      }
    }
    if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (CURL *curl : handles)
    if (curl) curl_easy_cleanup(curl);
  curl_slist_free_all(lines);
  curl_multi_cleanup(multi);
  return failed ? -1 : seconds;
}

void BM_PutFloor(benchmark::State &state) {
  for (auto _ : state) {
    DavServer server;
    std::string why;
    if (!server.start(static_cast<DavServerKind>(state.range(0)), &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    double seconds = put_floor(server, 0, TASKS, static_cast<int>(state.range(1)));
    // What one more write costs with the collection full (a resync's).
    double more = seconds < 0 ? -1 : put_floor(server, TASKS, TASKS + CHANGES, 1);
    server.stop();
    if (seconds < 0 || more < 0) {
      state.SkipWithError("a PUT was refused");
      return;
    }
    state.SetIterationTime(seconds);
    state.SetLabel(server_label(static_cast<int>(state.range(0))));
    state.counters["put_1000_s"] = seconds;
    state.counters["then_10_more_ms"] = more * 1000;
    state.counters["load_average"] = load_average();
  }
}
BENCHMARK(BM_PutFloor)
    ->ArgNames({"server", "connections"})
    ->Args({RADICALE, 1})
    ->Args({RADICALE, 4})
    ->Args({XANDIKOS, 1})
    ->Args({XANDIKOS, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
    // The run before wrote nothing: the collection's ctag tells that nothing changed.
    double again = unchanged < 0 ? -1 : timed_sync(server, dir, &out);
    bool changed = change_both_sides(server, dir);
    double ten = changed ? timed_sync(server, dir, &out) : -1;
    server.stop();
    remove_tree(dir);
    if (first < 0 || unchanged < 0 || again < 0 || ten < 0) {
      state.SkipWithError(("a sync failed: " + out).c_str());
      return;
    }
    state.SetIterationTime(first);
    state.SetLabel(server_label(static_cast<int>(state.range(0))));
    state.counters["load_average"] = load_average();
    state.counters["first_sync_1000_s"] = first;
    state.counters["resync_unchanged_ms"] = unchanged * 1000;
    state.counters["resync_unchanged_again_ms"] = again * 1000;
    state.counters["resync_10_each_side_ms"] = ten * 1000;
  }
}
BENCHMARK(BM_Sync)
    ->ArgName("server")
    ->Arg(RADICALE)
    ->Arg(XANDIKOS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
