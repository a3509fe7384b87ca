// Every report to a file, through the menu commands as a user runs them on
// the memory console: the five task reports on a folder of 30,000 tasks
// (every field filled, a memo on every tenth task), Timeslips and Res.
// Allocation over 20 folders of 1,000 tasks and 50 people. Goals: every
// report within 10x of the time `cat` needs for the same bytes (the task
// lists under 300 ms, the work orders under 500 ms, Timeslips under 500 ms,
// Res. Allocation under 300 ms). Each figure is the median of five runs; the
// counters give the report's MB/s, cat's MB/s for copying the file it wrote
// into a file beside it (synced, as the report's own file is), and x_cat,
// how many times cat's time the report took. The report's time includes its
// closing sync, as a user waits for it; cat's includes starting the program
// (posix_spawnp), which for Res. Allocation's 77 KB is nearly all of it
// (2.5-3.5 ms).
//
// Timeslips and Res. Allocation, medians at load average 2-5: 53-62 ms and
// 58-62 ms (8-9x and 20-26x cat) while every person's walk asked the
// calendar file for each day and year and compared names with
// compare_names; 18-25 ms and 12-21 ms (3.1-3.9x and 6.1-7.6x) since each
// person's calendar years are read once, a period's hours come from running
// totals, names are matched as fixed keys, folders are read in 256 KiB runs,
// the people after the first reuse what the walk read and a period line is
// found in one pass of the intervals.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "people/screens/people_files.h"
#include "reports/screens/resource_reports.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "reports/screens/report_destination.h"
#include "reports/screens/task_reports.h"
#include "store/file_names.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"
#include "ui/form.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

extern char **environ;

namespace {

const char TODAY[] = "030526";

void set_text(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  memcpy(field, text, std::min(strlen(text), size - 1));
  field[size - 1] = 0;
}

int closed_on_weekends() { return 0; }
void ignore_click(void *, const char *, int, int, int) {}

std::string person_name(int i) {
  char name[16];
  snprintf(name, sizeof name, "PERSON%02d", i);
  return name;
}

// `count` tasks with every field filled, assigned round the `people`,
// numbered from `first`; a memo of 45 lines on every `memo_every`-th.
bool fill_folder(TaskFolder *folder, const std::string &dir, int count, uint32_t first, int people, int memo_every) {
  std::string memo;
  for (int line = 0; line < 45; ++line) memo += "A line of the memo that runs to its fifty-fifth column.";
  for (int i = 0; i < count; ++i) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = i % 7 == 0 ? TASK_TAGGED : 0;
    char text[64];
    set_text(task.recorded_by, sizeof task.recorded_by, "CLERK");
    set_text(task.date_reported, sizeof task.date_reported, "020126");
    snprintf(text, sizeof text, "PRJ%04d", i % 10000);
    set_text(task.project_id, sizeof task.project_id, text);
    snprintf(text, sizeof text, "%d", 1 + i % 9);
    set_text(task.priority, sizeof task.priority, text);
    set_text(task.assigned_to, sizeof task.assigned_to, person_name(i % people).c_str());
    set_text(task.systems_affected, sizeof task.systems_affected, "GENERAL LEDGER");
    snprintf(text, sizeof text, "Task %d: check the ledger entries and the monthly close", i);
    set_text(task.description, sizeof task.description, text);
    snprintf(text, sizeof text, "%7.2f", 8.0 + i % 40);
    set_text(task.hours_budgeted, sizeof task.hours_budgeted, text);
    snprintf(text, sizeof text, "%7.2f", (i % 8) * 0.5);
    set_text(task.hours_worked, sizeof task.hours_worked, text);
    snprintf(text, sizeof text, "%02d%02d26", 3 + i % 3, 1 + i % 28);
    set_text(task.start_date, sizeof task.start_date, text);
    snprintf(text, sizeof text, "%02d%02d26", 6 + i % 6, 1 + i % 28);
    set_text(task.deadline, sizeof task.deadline, text);
    set_text(task.date_completed, sizeof task.date_completed, i % 10 == 9 ? "030226" : "");
    task.task_number = first + static_cast<uint32_t>(i);
    if (memo_every && i % memo_every == 0) {
      task.memo_mark = '+';
      std::ofstream(dir + "/" + cp437_to_utf8(task_memo_name(folder, &task)) + "." + MEMO_EXTENSION) << memo;
    }
    if (record_file_allocate(folder->file) != i + 1 || write_task(folder, i + 1, &task) == -1) return false;
  }
  return rebuild_folder_lists(folder) == count && task_folder_flush(folder) == 0;
}

// A data directory: the folder WORK open as the user's folder, the people
// and their calendars open in handles of its own.
struct BenchData {
  std::string dir;
  TaskFolder folder;
  CalendarFile calendar;
  ResourceDatabase resources;
  PeopleFiles people_files{};
  bool ok = false;

  // One folder of `tasks`, or `folders` folders of `tasks` each, and `people`.
  BenchData(const char *tag, int folders, int tasks, int people, int memo_every) {
    dir = (std::filesystem::temp_directory_path() / (std::string("worklark_bench_reports_") + tag + "_XXXXXX")).string();
    if (!mkdtemp(dir.data())) return;
    load_configuration(dir.c_str(), &config);
    if (calendar_open(&calendar, dir.c_str(), clock_today().year, closed_on_weekends) != CALENDAR_OPENED ||
        resource_open(&resources, dir.c_str()) != nullptr)
      return;
    people_files = PeopleFiles{dir.c_str(), &calendar, &resources, clock_today()};
    for (int i = 0; i < people; ++i) {
      int record = record_file_allocate(resources.file);
      ResourceRecord person;
      init_resource_head(&person);
      set_text(person.name, sizeof person.name, person_name(i).c_str());
      set_text(person.department, sizeof person.department, "OPS");
      person.serial = record;
      person.calendar_head = static_cast<int16_t>(calendar_new_chain(&calendar, clock_today().year));
      if (record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE) < 0) return;
      if (resource_insert(&resources, record, &person) != 0) return;
    }
    task_folder_init(&folder);
    for (int f = 0; f < folders; ++f) {
      char name[9];
      snprintf(name, sizeof name, f == 0 ? "WORK" : "F%02d", f);
      const char code[4] = {'A', static_cast<char>('A' + f / 26), static_cast<char>('A' + f % 26), '\0'};
      if (task_folder_create(dir.c_str(), name, code) != 0 || task_folder_open(&folder, dir.c_str(), name) != 0)
        return;
      if (!fill_folder(&folder, dir, tasks, 100000u * static_cast<uint32_t>(f + 1), people, memo_every)) return;
      if (task_folder_close(&folder) != 0) return;
    }
    ok = task_folder_open(&folder, dir.c_str(), "WORK") == 0;
  }
  ~BenchData() {
    task_folder_close(&folder);
    resource_close(&resources);
    calendar_close(&calendar);
    std::filesystem::remove_all(dir);
  }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time `cat` needs to write the same bytes into a file beside the
// report and make them durable as the report does (the report file is
// synced at its end): cat FILE > COPY, then fsync of COPY. Best of three.
double cat_seconds(const std::string &file) {
  double best = 1e9;
  std::string copy = file + ".CAT";
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    char program[] = "cat";
    std::string path = file;
    char *argv[] = {program, path.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0) {
      int status;
      waitpid(pid, &status, 0);
      fsync(out);
      best = std::min(best, seconds_since(start));
    }
    close(out);
    posix_spawn_file_actions_destroy(&actions);
  }
  unlink(copy.c_str());
  return best;
}

void start_console() {
  static bool started = false;
  if (started) return;
  started = true;
  console_open(CONSOLE_MEMORY, true);
  clock_use_virtual(true);
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  init_screen(2, 1, 0xB0, 1);
  set_enter_mode(1);
  add_bar_zone(80, 1, 80, 1, ignore_click, "", 0);
}

BenchData *built_task_data = nullptr;
BenchData *built_people_data = nullptr;

BenchData *task_data() {
  if (!built_task_data) {
    start_console();
    built_task_data = new BenchData("tasks", 1, 30000, 5, 10);
  }
  return built_task_data;
}

BenchData *people_data() {
  if (!built_people_data) {
    start_console();
    built_people_data = new BenchData("people", 20, 1000, 50, 0);
  }
  return built_people_data;
}

// Runs `report` to BENCH.PRT with `choices` after the file form; the click
// ends the closing notice. The report's MB/s, cat's, and the ratio.
void run_report(benchmark::State &state, BenchData *data,
                void (*report)(TaskFolder *, const char *, const PeopleFiles *, const ReportContext *),
                std::vector<int> choices) {
  if (!data->ok) {
    state.SkipWithError("the data directory could not be built");
    return;
  }
  ReportSettings report_settings{1, 1, static_cast<char>(0xC4)};
  ReportContext reports{&report_settings, &config, data->dir.c_str()};
  std::string file = data->dir + "/BENCH.PRT";
  double bytes = 0, report_time = 0;
  for (auto _ : state) {
    keyboard_clear();
    for (char c : std::string("BENCH")) keyboard_queue_key(c);
    keyboard_queue_key(KEY_F6);
    for (int key : choices) keyboard_queue_key(key);
    mouse_feed_click(80, 1, 0);
    auto start = std::chrono::steady_clock::now();
    report(&data->folder, TODAY, &data->people_files, &reports);
    report_time = seconds_since(start);
    state.SetIterationTime(report_time);
    bytes = static_cast<double>(std::filesystem::file_size(file));
  }
  double cat = cat_seconds(file);
  state.counters["MB"] = bytes / 1e6;
  state.counters["MB/s"] = bytes / report_time / 1e6;
  state.counters["cat_MB/s"] = bytes / cat / 1e6;
  state.counters["x_cat"] = report_time / cat;
  std::filesystem::remove(file);
}

// The task reports take no people.
template <void (*Report)(TaskFolder *, const char *, const ReportContext *)>
void task_report(TaskFolder *folder, const char *today, const PeopleFiles *, const ReportContext *context) {
  Report(folder, today, context);
}

void BM_CriticalDates(benchmark::State &state) { run_report(state, task_data(), task_report<report_critical_dates>, {'T', 'A'}); }
void BM_HoursWorked(benchmark::State &state) { run_report(state, task_data(), task_report<report_hours_worked>, {'T', 'A'}); }
void BM_BriefDesc(benchmark::State &state) { run_report(state, task_data(), task_report<report_brief>, {'N', 'A'}); }
void BM_Abbreviated(benchmark::State &state) { run_report(state, task_data(), task_report<report_abbreviated>, {'T', 'A'}); }
void BM_FullPage(benchmark::State &state) { run_report(state, task_data(), task_report<report_full_page>, {'T', 'A'}); }
void BM_Timeslips(benchmark::State &state) { run_report(state, people_data(), timeslips_report, {'A'}); }
void BM_ResAllocation(benchmark::State &state) { run_report(state, people_data(), allocation_report, {'A'}); }

#define REPORT_BENCHMARK(name)                                                                              \
  BENCHMARK(name)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit( \
      benchmark::kMillisecond)
REPORT_BENCHMARK(BM_CriticalDates);
REPORT_BENCHMARK(BM_HoursWorked);
REPORT_BENCHMARK(BM_BriefDesc);
REPORT_BENCHMARK(BM_Abbreviated);
REPORT_BENCHMARK(BM_FullPage);
REPORT_BENCHMARK(BM_Timeslips);
REPORT_BENCHMARK(BM_ResAllocation);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete built_task_data;
  delete built_people_data;
  return 0;
}
