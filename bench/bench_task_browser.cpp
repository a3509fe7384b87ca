// The task browser on a folder of 30,000 tasks. The folder is built once
// (records written, lists linked by the list rebuild) and kept as a template
// file that each round copies, so every round starts from the same folder.
// The browser runs on the memory console with queued keys; the time of a key
// is from the moment the browser takes it to the moment it takes the next,
// so it holds the key's work and the write-back that ends every action.
// Below them, the data work alone: linking a new task, re-linking a changed
// deadline, and, at 1,000, 10,000 and 30,000 tasks, a search through the
// whole folder and building the index.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "tasks/reindex.h"
#include "tasks/screens/task_browser.h"
#include "tasks/sort_index.h"
#include "tasks/task_fields.h"
#include "tasks/task_folder.h"
#include "ui/screen.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

constexpr int TASKS = 30000;
const char TODAY[] = "030526";
const ReportSettings REPORT_SETTINGS{1, 1, static_cast<char>(0xC4)};  // no command-line options

void random_task(std::mt19937 &random, uint32_t number, TaskRecord *task) {
  init_header_record(task);
  char text[20];
  task->priority[0] = static_cast<char>('1' + random() % 9);
  snprintf(text, sizeof text, "PERSON%-6u", static_cast<unsigned>(random() % 40));
  memcpy(task->assigned_to, text, 12);
  snprintf(text, sizeof text, "%02u%02u26", static_cast<unsigned>(1 + random() % 12),
           static_cast<unsigned>(1 + random() % 28));
  memcpy(task->deadline, text, 6);
  memcpy(task->start_date, text, 6);
  memcpy(task->date_reported, text, 6);
  snprintf(text, sizeof text, "Task %u", static_cast<unsigned>(number));
  memcpy(task->description, text, strlen(text));
  // Every other task is tagged, for the bulk commands.
  task->flags = number % 2 ? TASK_TAGGED : 0;
  task->task_number = number;
}

// A data directory with TEMPLATE.TSK of `tasks` tasks, built on first use
// and removed at exit.
struct Template {
  std::string dir;
  bool ok = false;
  explicit Template(int tasks) {
    dir = (std::filesystem::temp_directory_path() /
           ("worklark-bench-browser-" + std::to_string(getpid()) + "-" + std::to_string(tasks)))
              .string();
    std::filesystem::create_directories(dir);
    TaskFolder folder;
    task_folder_init(&folder);
    if (task_folder_create(dir.c_str(), "TEMPLATE", "AAA") != 0) return;
    if (task_folder_open(&folder, dir.c_str(), "TEMPLATE") != 0) return;
    std::mt19937 random(42);
    for (int n = 1; n <= tasks; ++n) {
      TaskRecord task;
      random_task(random, static_cast<uint32_t>(n), &task);
      int r = record_file_allocate(folder.file);
      if (r < 0 || write_task(&folder, r, &task) == -1) return;
    }
    ok = rebuild_folder_lists(&folder) == tasks && task_folder_close(&folder) == 0;
  }
  ~Template() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Template &the_template(int tasks) {
  static std::map<int, std::unique_ptr<Template>> made;
  std::unique_ptr<Template> &t = made[tasks];
  if (!t) t = std::make_unique<Template>(tasks);
  return *t;
}

// BIG.TSK, a fresh copy of the template of `tasks` tasks, open in `folder`.
// False on failure.
bool open_copy(TaskFolder *folder, int tasks = TASKS) {
  const Template &t = the_template(tasks);
  if (!t.ok) return false;
  task_folder_init(folder);
  std::error_code ec;
  std::filesystem::copy_file(t.dir + "/TEMPLATE.TSK", t.dir + "/BIG.TSK",
                             std::filesystem::copy_options::overwrite_existing, ec);
  return !ec && task_folder_open(folder, t.dir.c_str(), "BIG") == 0;
}

// --- The browser with queued keys -------------------------------------------

using Clock = std::chrono::steady_clock;
struct TakenKey {
  int key;
  Clock::time_point at;
};
std::vector<TakenKey> taken_keys;
void note_key(int key) { taken_keys.push_back({key, Clock::now()}); }

void start_console() {
  console_open(CONSOLE_MEMORY, false);
  clock_use_virtual(true);
  keyboard_clear();
  init_screen(2, 1, 0xB0, 1);
  config.default_sort_order = SORT_PRIORITY;
  config.default_display_format = 2;
}

void stop_console() {
  shutdown_screen();
  keyboard_clear();
  console_close();
}

// Runs the browser over `keys` (and an Esc) on the copy open in `folder`; the
// time each key of `measured` took, in microseconds.
std::vector<double> run_browser(TaskFolder *folder, const std::vector<int> &keys, int measured) {
  for (int key : keys) keyboard_queue_key(key);
  keyboard_queue_key(KEY_ESC);
  taken_keys.clear();
  memory_key_observer = note_key;
  run_task_browser(folder, the_template(TASKS).dir.c_str(), TODAY, DEFAULT_SYSTEMS_LABEL, &config, &REPORT_SETTINGS);
  memory_key_observer = nullptr;
  std::vector<double> times;
  for (size_t i = 0; i + 1 < taken_keys.size(); ++i)
    if (taken_keys[i].key == measured)
      times.push_back(std::chrono::duration<double, std::micro>(taken_keys[i + 1].at - taken_keys[i].at).count());
  return times;
}

// One navigation key, pressed 120 times (each after `before_each`, when
// given) once `lead` took the highlight where the key can move it; the mean
// and the slowest press. The keyboard queue holds 256 keys.
void navigation_key(benchmark::State &state, std::vector<int> lead, int key, int before_each) {
  TaskFolder folder;
  if (!open_copy(&folder)) return state.SkipWithError("no folder");
  start_console();
  std::vector<int> keys = lead;
  for (int i = 0; i < 120; ++i) {
    if (before_each) keys.push_back(before_each);
    keys.push_back(key);
  }
  double slowest = 0, total = 0;
  size_t count = 0;
  for (auto _ : state) {
    std::vector<double> times = run_browser(&folder, keys, key);
    double sum = 0;
    for (double t : times) {
      sum += t;
      if (t > slowest) slowest = t;
    }
    total += sum;
    count += times.size();
    state.SetIterationTime(times.empty() ? 0 : sum / static_cast<double>(times.size()) / 1e6);
  }
  state.counters["mean_us"] = count ? total / static_cast<double>(count) : 0;
  state.counters["max_us"] = slowest;
  stop_console();
  task_folder_close(&folder);
}

void BM_KeyDown(benchmark::State &state) { navigation_key(state, {KEY_HOME}, KEY_DOWN, 0); }
void BM_KeyUp(benchmark::State &state) { navigation_key(state, {KEY_END}, KEY_UP, 0); }
void BM_KeyPgDn(benchmark::State &state) { navigation_key(state, {KEY_HOME}, KEY_PGDN, 0); }
void BM_KeyPgUp(benchmark::State &state) { navigation_key(state, {KEY_END}, KEY_PGUP, 0); }
void BM_KeyHome(benchmark::State &state) { navigation_key(state, {}, KEY_HOME, KEY_END); }
void BM_KeyEnd(benchmark::State &state) { navigation_key(state, {}, KEY_END, KEY_HOME); }
BENCHMARK(BM_KeyDown)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPgDn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPgUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyHome)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyEnd)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

// A bulk command on a fresh copy with half the tasks tagged, from the key
// that starts it (`measured`) to the next key taken.
void bulk_command(benchmark::State &state, const std::vector<int> &keys, int measured) {
  start_console();
  for (auto _ : state) {
    TaskFolder folder;
    if (!open_copy(&folder)) {
      state.SkipWithError("no folder");
      break;
    }
    std::vector<double> times = run_browser(&folder, keys, measured);
    state.SetIterationTime(times.empty() ? 0 : times[0] / 1e6);
    if (folder.header.task_count != (measured == 'Y' ? TASKS / 2 : TASKS)) state.SkipWithError("wrong count");
    task_folder_close(&folder);
  }
  stop_console();
}

// Ctrl-Y, answered Y: the time of the answer is the deletion.
void BM_DeleteAllTagged(benchmark::State &state) { bulk_command(state, {25, 'Y'}, 'Y'); }
// Ctrl-C: the date completed on every tagged task.
void BM_CloseAllTagged(benchmark::State &state) { bulk_command(state, {3}, 3); }
BENCHMARK(BM_DeleteAllTagged)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAllTagged)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// --- The data work alone ------------------------------------------------------

// A fresh copy with its index attached, as the browser holds it.
struct IndexedCopy {
  TaskFolder folder;
  SortIndex index;
  bool ok = false;
  std::mt19937 random{7};
  explicit IndexedCopy(int tasks = TASKS) {
    ok = open_copy(&folder, tasks) && sort_index_build(&index, &folder) == 0 && index.usable;
    folder.index = &index;
  }
  ~IndexedCopy() { task_folder_close(&folder); }
};

void BM_AddOneTask(benchmark::State &state) {
  IndexedCopy copy;
  if (!copy.ok) return state.SkipWithError("no folder");
  uint32_t number = TASKS;
  for (auto _ : state) {
    TaskRecord task;
    random_task(copy.random, ++number, &task);
    int r = record_file_allocate(copy.folder.file);
    if (r > MAX_LINKED_RECORD) {
      state.SkipWithError("folder full");
      break;
    }
    task_link_all(&copy.folder, r, &task);
  }
}
BENCHMARK(BM_AddOneTask)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_ChangeDeadline(benchmark::State &state) {
  IndexedCopy copy;
  if (!copy.ok) return state.SkipWithError("no folder");
  for (auto _ : state) {
    int r = 1 + static_cast<int>(copy.random() % TASKS);
    TaskRecord task;
    read_task(&copy.folder, r, &task);
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) task_unlink(&copy.folder, r, &task, k);
    snprintf(task.deadline, sizeof task.deadline, "%02u%02u27", static_cast<unsigned>(1 + copy.random() % 12),
             static_cast<unsigned>(1 + copy.random() % 28));
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) task_link(&copy.folder, r, &task, k);
  }
}
BENCHMARK(BM_ChangeDeadline)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A search that finds nothing, through the browser's search code, over the
// whole folder in the Priority order: at 1,000, 10,000 and 30,000 tasks.
// Goal: linear, under 5 ms at 30,000.
void BM_SearchWholeFolder(benchmark::State &state) {
  IndexedCopy copy(static_cast<int>(state.range(0)));
  if (!copy.ok) return state.SkipWithError("no folder");
  int first = copy.index.lists[SORT_PRIORITY].front();
  for (auto _ : state) benchmark::DoNotOptimize(sort_index_find(&copy.index, SORT_PRIORITY, first, "NOWHERE"));
}
BENCHMARK(BM_SearchWholeFolder)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Building the index as the browser does when a folder opens, at 1,000,
// 10,000 and 30,000 tasks. Goal: linear or n log n, under 20 ms at 30,000.
void BM_BuildIndex(benchmark::State &state) {
  TaskFolder folder;
  if (!open_copy(&folder, static_cast<int>(state.range(0)))) return state.SkipWithError("no folder");
  for (auto _ : state) {
    SortIndex index;
    sort_index_build(&index, &folder);
    benchmark::DoNotOptimize(index.usable);
  }
  task_folder_close(&folder);
}
BENCHMARK(BM_BuildIndex)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// --- Peak memory ---------------------------------------------------------------

// The peak resident size of this process so far, in kilobytes (VmHWM), or -1.
long peak_resident_kb() {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, status))
    if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  fclose(status);
  return kb;
}

const char PEAK_CHILD_FLAG[] = "--peak-memory-child";

// In a fresh copy of this program: the browser opens BIG.TSK of `dir` and
// is left with Esc; prints the peak resident size. The exit status.
int peak_memory_child(const char *dir) {
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, dir, "BIG") != 0) return 1;
  start_console();
  keyboard_queue_key(KEY_ESC);
  run_task_browser(&folder, dir, TODAY, DEFAULT_SYSTEMS_LABEL, &config, &REPORT_SETTINGS);
  stop_console();
  task_folder_close(&folder);
  printf("%ld\n", peak_resident_kb());
  return 0;
}

// The peak resident size of a fresh process that opened a folder of `tasks`
// tasks in the browser, in kilobytes; -1 when it could not be measured.
long browser_peak_kb(int tasks) {
  TaskFolder folder;
  if (!open_copy(&folder, tasks) || task_folder_close(&folder) != 0) return -1;
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/proc/self/exe", "bench_task_browser", PEAK_CHILD_FLAG, the_template(tasks).dir.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char text[64] = {};
  long got = child > 0 ? read(out[0], text, sizeof text - 1) : -1;
  close(out[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return atol(text);
}

// Peak resident size of the program with a folder open in the browser, at
// 1,000, 10,000 and 30,000 tasks, each in a fresh process; bytes_per_task
// is the growth over the same process with an empty folder open. Goal:
// under 2 KB a task.
void BM_PeakMemoryBrowsing(benchmark::State &state) {
  int tasks = static_cast<int>(state.range(0));
  long empty = 0, peak = 0;
  for (auto _ : state) {
    empty = browser_peak_kb(0);
    peak = browser_peak_kb(tasks);
  }
  if (empty < 0 || peak < 0) return state.SkipWithError("no figure from the child");
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
  state.counters["empty_MB"] = static_cast<double>(empty) / 1024.0;
  state.counters["bytes_per_task"] = static_cast<double>(peak - empty) * 1024.0 / tasks;
}
BENCHMARK(BM_PeakMemoryBrowsing)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], PEAK_CHILD_FLAG) == 0) return peak_memory_child(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
