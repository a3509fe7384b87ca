// The open formats: exporting a folder of 30,000 tasks (every field filled,
// one task in ten with a memo) as JSON, CSV and iCalendar, reading included;
// and importing 10,000 tasks from JSON into a folder, numbers from SYS.CFG,
// lists rebuilt and written. Goals: each export under 300 ms, the import
// under 1 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "openformats/task_csv.h"
#include "openformats/task_ical.h"
#include "openformats/task_json.h"
#include "openformats/task_text.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"
#include "openformats/task_ids.h"

// The ids of a data directory, fixed so that every run writes the same bytes.
static const TaskIds FIXED_IDS = {"0123456789abcdef0123456789abcdef", {}, -1};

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
    set_data_directory(dir.c_str());
    load_configuration();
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

// One import of 10,000 tasks from JSON bytes into a new folder of a fresh
// data directory (each new memo file is looked for case-insensitively among
// the directory's files, so a directory full of memos makes it slower).
void BM_ImportJson(benchmark::State &state) {
  std::mt19937 rng(99);
  ExportSet set;
  for (int i = 0; i < 10000; ++i) {
    set.tasks.push_back(random_task(rng));
    set.tasks.back().task.task_number = static_cast<uint32_t>(i + 1);
  }
  memcpy(set.folder_code, "AAA", 4);
  memcpy(set.today, "030526", 7);
  set.ids = &FIXED_IDS;
  std::string bytes = tasks_to_json(set);
  std::unique_ptr<BenchDirectory> fresh;
  for (auto _ : state) {
    state.PauseTiming();
    fresh.reset();
    fresh = std::make_unique<BenchDirectory>();
    const BenchDirectory &data = *fresh;
    std::string name = "IMPORTED";
    if (task_folder_create(data.dir.c_str(), name.c_str(), "AAB") != 0) {
      state.SkipWithError("no folder");
      return;
    }
    state.ResumeTiming();
    JsonImport input;
    if (!tasks_from_json(bytes, &input)) {
      state.SkipWithError(input.error.c_str());
      return;
    }
    TaskFolder folder;
    task_folder_init(&folder);
    task_folder_open(&folder, data.dir.c_str(), name.c_str());
    if (add_outside_tasks(&folder, data.dir.c_str(), &input.tasks) != ADD_OK) {
      state.SkipWithError("the import failed");
      return;
    }
    task_folder_close(&folder);
  }
}

}  // namespace

BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportIcal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
