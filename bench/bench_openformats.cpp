// The open formats: exporting a folder of 30,000 tasks (every field filled,
// one task in ten with a memo) as JSON, CSV and iCalendar, reading included;
// and importing 10,000 tasks from JSON into a folder, numbers from SYS.CFG,
// lists rebuilt and written. Goals: each export under 300 ms, the import
// under 1 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>


#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "openformats/ical_import.h"
#include "openformats/task_csv.h"
#include "openformats/task_ical.h"
#include "openformats/task_ids.h"
#include "openformats/task_json.h"
#include "openformats/task_text.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

// The ids of a data directory, fixed so that every run writes the same bytes.
static const TaskIds FIXED_IDS = {"0123456789abcdef0123456789abcdef", {}, -1, 0};

namespace {

const char *const NAMES[] = {"ANN", "BOB", "CAROL", "DAVE", "EVE", "TBD", ""};
const char *const SYSTEMS[] = {"NET", "PAYROLL", "MAIL", "PRINTERS", "PHONES", ""};

OutsideTask random_task(std::mt19937 &rng) {
  OutsideTask out;
  TaskRecord &t = out.task;
  init_header_record(&t);
  std::string description = "Task about " + std::string(SYSTEMS[rng() % 6]) + ", number " + std::to_string(rng() % 99999);
  set_field(t.description, 49, description);
  set_field(t.project_id, 7, "PRJ" + std::to_string(rng() % 100));
  set_field(t.priority, 1, std::string(1, static_cast<char>('0' + rng() % 10)));
  set_field(t.assigned_to, 12, NAMES[rng() % 7]);
  set_field(t.recorded_by, 12, NAMES[rng() % 7]);
  set_field(t.systems_affected, 16, SYSTEMS[rng() % 6]);
  auto date = [&](char *field) {
    stored_date_from(2020 + static_cast<int>(rng() % 10), 1 + static_cast<int>(rng() % 12),
                     1 + static_cast<int>(rng() % 28), field);
  };
  date(t.date_reported);
  date(t.deadline);
  date(t.start_date);
  if (rng() % 4 == 0) date(t.date_completed);
  set_hours(t.hours_budgeted, (rng() % 4000) / 4.0);
  set_hours(t.hours_worked, (rng() % 4000) / 4.0);
  if (rng() % 10 == 0) {
    FieldLoss loss;
    out.memo = memo_from_text("First line of the memo, about the work.\nSecond line, with more words in it.", &loss);
  }
  return out;
}

struct BenchDirectory {
  std::string dir;
  BenchDirectory() {
    dir = (std::filesystem::temp_directory_path() / ("worklark-bench-open-" + std::to_string(std::random_device{}())))
              .string();
    std::filesystem::create_directories(dir);
    load_configuration(dir.c_str(), &config);
  }
  ~BenchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Adds `count` random tasks to a new folder `name`; false when that fails.
bool fill_folder(const std::string &dir, const char *name, int count) {
  if (task_folder_create(dir.c_str(), name, "AAA") != 0) return false;
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, dir.c_str(), name) != 0) return false;
  std::mt19937 rng(4242);
  std::vector<OutsideTask> tasks;
  for (int i = 0; i < count; ++i) tasks.push_back(random_task(rng));
  bool ok = add_outside_tasks(&folder, dir.c_str(), &tasks) == ADD_OK;
  return task_folder_close(&folder) == 0 && ok;
}

// One export: open, read every task and memo, write the format in memory.
void export_folder(benchmark::State &state, std::string (*write)(const ExportSet &)) {
  BenchDirectory data;
  if (!fill_folder(data.dir, "BIG", 30000)) {
    state.SkipWithError("the folder could not be built");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    TaskFolder folder;
    task_folder_init(&folder);
    if (task_folder_open_read_only(&folder, data.dir.c_str(), "BIG") != 0) {
      state.SkipWithError("the folder did not open");
      return;
    }
    ExportSet set;
    memcpy(set.folder_code, folder.header.folder_code, 4);
    memcpy(set.today, "030526", 7);
    set.ids = &FIXED_IDS;
    collect_tasks(&folder, data.dir.c_str(), false, &set.tasks);
    task_folder_close(&folder);
    std::string out = write(set);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ExportJson(benchmark::State &state) { export_folder(state, tasks_to_json); }
void BM_ExportCsv(benchmark::State &state) { export_folder(state, tasks_to_csv); }
void BM_ExportIcal(benchmark::State &state) { export_folder(state, tasks_to_ical); }

// `count` random tasks numbered from 1, as an export of them would hold.
ExportSet random_set(int count) {
  std::mt19937 rng(99);
  ExportSet set;
  for (int i = 0; i < count; ++i) {
    set.tasks.push_back(random_task(rng));
    set.tasks.back().task.task_number = static_cast<uint32_t>(i + 1);
  }
  memcpy(set.folder_code, "AAA", 4);
  memcpy(set.today, "030526", 7);
  set.ids = &FIXED_IDS;
  return set;
}

// Reads `bytes` and takes them into folder IMPORTED of `dir` (made when
// missing), holding the directory's ids as worklark-import does. False
// after SkipWithError.
bool import_bytes(benchmark::State &state, const std::string &dir, const std::string &bytes,
                  bool (*read)(const std::string &, JsonImport *), ImportCounts *counts) {
  JsonImport input;
  if (!read(bytes, &input)) {
    state.SkipWithError(input.error.c_str());
    return false;
  }
  TaskIds ids;
  std::string error;
  if (task_ids_open(dir.c_str(), &ids, true, &error) != 0) {
    state.SkipWithError(error.c_str());
    return false;
  }
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, dir.c_str(), "IMPORTED") != 0 &&
      (task_folder_create(dir.c_str(), "IMPORTED", "AAB") != 0 || task_folder_open(&folder, dir.c_str(), "IMPORTED") != 0)) {
    task_ids_close(&ids);
    state.SkipWithError("no folder");
    return false;
  }
  AddFailure failure = add_outside_tasks(&folder, dir.c_str(), &input.tasks, &ids, counts);
  task_folder_close(&folder);
  task_ids_close(&ids);
  if (failure != ADD_OK) state.SkipWithError("the import failed");
  return failure == ADD_OK;
}

// An import of range(0) tasks (a memo on every tenth) from `write`'s bytes
// into a new folder of a fresh data directory: at 1,000, 10,000 and 30,000
// tasks, to show the cost grows with the tasks and no faster.
void import_new(benchmark::State &state, std::string (*write)(const ExportSet &),
                bool (*read)(const std::string &, JsonImport *)) {
  std::string bytes = write(random_set(static_cast<int>(state.range(0))));
  std::unique_ptr<BenchDirectory> fresh;
  for (auto _ : state) {
    state.PauseTiming();
    fresh.reset();
    fresh = std::make_unique<BenchDirectory>();
    state.ResumeTiming();
    ImportCounts counts;
    if (!import_bytes(state, fresh->dir, bytes, read, &counts)) return;
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ImportJson(benchmark::State &state) { import_new(state, tasks_to_json, tasks_from_json); }
void BM_ImportIcal(benchmark::State &state) { import_new(state, tasks_to_ical, tasks_from_ical); }

// An import of 10,000 tasks that the folder already holds, every one changed
// (the file is the folder's own export with each description changed).
void BM_ReimportJsonAllChanged(benchmark::State &state) {
  BenchDirectory data;
  ImportCounts counts;
  std::string first = tasks_to_json(random_set(10000));
  if (!import_bytes(state, data.dir, first, tasks_from_json, &counts)) return;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The folder's own export, every description changed this round.
    TaskFolder folder;
    task_folder_init(&folder);
    TaskIds ids;
    std::string error;
    task_ids_open(data.dir.c_str(), &ids, false, &error);
    task_ids_close(&ids);
    ExportSet set;
    set.ids = &ids;
    memcpy(set.today, "030526", 7);
    task_folder_open_read_only(&folder, data.dir.c_str(), "IMPORTED");
    memcpy(set.folder_code, folder.header.folder_code, 4);
    collect_tasks(&folder, data.dir.c_str(), false, &set.tasks);
    task_folder_close(&folder);
    ++round;
    for (OutsideTask &t : set.tasks) set_field(t.task.description, 49, "Changed in round " + std::to_string(round));
    std::string bytes = tasks_to_json(set);
    state.ResumeTiming();
    if (!import_bytes(state, data.dir, bytes, tasks_from_json, &counts)) return;
  }
  state.counters["changed"] = static_cast<double>(counts.changed);
}

// Reading 10,000 tasks from JSON bytes alone, without the folder.
void BM_ReadJson(benchmark::State &state) {
  std::string bytes = tasks_to_json(random_set(10000));
  for (auto _ : state) {
    JsonImport input;
    if (!tasks_from_json(bytes, &input)) state.SkipWithError(input.error.c_str());
    benchmark::DoNotOptimize(input.tasks.data());
  }
}

// The peak memory of worklark-import against its file's size: range(0) 0
// is a file of 63 MB of empty entries (more than a folder holds: refused by
// its count before any entry is held), 1 the export of 30,000 tasks (taken
// in).
void BM_ImportPeakMemory(benchmark::State &state) {
  BenchDirectory data;
  std::string file = data.dir + "/input.json";
  bool refused = state.range(0) == 0;
  std::string text;
  if (refused) {
    text = "[";
    while (text.size() < 63L * 1024 * 1024) text += "[],";
    text += "[]]";
  } else {
    text = tasks_to_json(random_set(30000));
  }
  FILE *out = fopen(file.c_str(), "wb");
  if (!out || fwrite(text.data(), 1, text.size(), out) != text.size()) state.SkipWithError("no input file");
  if (out) fclose(out);
  double input_mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  text.clear();
  text.shrink_to_fit();
  std::string program = executable_directory() + "/worklark-import";
  long peak_kb = 0;
  // A forked child's peak counts the pages it shares with this process until
  // its exec: what the benchmarks before this one freed goes back first, so
  // the figure is the import's own.
  malloc_trim(0);
  for (auto _ : state) {
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(program.c_str(), program.c_str(), "-D", data.dir.c_str(), "NEW", file.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    peak_kb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != (refused ? 1 : 0)) state.SkipWithError("unexpected exit status");
  }
  state.counters["input_MB"] = input_mb;
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["peak_per_input"] = static_cast<double>(peak_kb) / 1024.0 / input_mb;
}

}  // namespace

BENCHMARK(BM_ReadJson)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportIcal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportJson)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(BM_ImportIcal)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10000);
BENCHMARK(BM_ReimportJsonAllChanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
