// The seven sorted lists of a task folder: inserting one task by walking the
// lists (task_link_all), and rebuilding all lists by sorting in memory
// (rebuild_folder_lists) against rebuilding by walking inserts. The goal is a
// rebuild of a full folder (32767 tasks) in under a second; at the end the
// ratio walking/fast on 1000 tasks is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"

namespace {

void set_text(char *field, int width, const char *text) {
  memset(field, ' ', width - 1);
  memcpy(field, text, std::min<size_t>(strlen(text), width - 1));
  field[width - 1] = 0;
}
#define SET(task, field, text) set_text((task).field, sizeof(task).field, text)

const char *const NAMES[] = {"ANN", "BOB", "CAROL", "DAVE", "EVE", "TBD", ""};
const char *const SYSTEMS[] = {"NET", "PAYROLL", "MAIL", "PRINTERS", "PHONES", ""};

void random_task(std::mt19937 &rng, uint32_t number, TaskRecord *task) {
  init_header_record(task);
  char digit[2] = {static_cast<char>('1' + rng() % 9), 0};
  SET(*task, priority, digit);
  SET(*task, assigned_to, NAMES[rng() % 7]);
  SET(*task, systems_affected, SYSTEMS[rng() % 6]);
  char date[7];
  auto random_date = [&]() {
    snprintf(date, sizeof date, "%02u%02u%02u", 1 + static_cast<unsigned>(rng() % 12),
             1 + static_cast<unsigned>(rng() % 28), static_cast<unsigned>(rng() % 30));
    return date;
  };
  SET(*task, date_reported, random_date());
  SET(*task, deadline, rng() % 5 ? random_date() : "      ");
  SET(*task, start_date, rng() % 3 ? random_date() : "      ");
  task->task_number = number;
}

// A folder of `tasks` live tasks, with one spare free record for the insert
// benchmark if asked,, written straight into zeroed pages, then opened as the open
// folder with its lists rebuilt.
struct BenchFolder {
  std::string dir;
  TaskFolder tasks;
  int spare = 0;
};

void open_bench_folder(BenchFolder &folder, int tasks, bool with_spare = false) {
  task_folder_init(&folder.tasks);
  folder.dir = (std::filesystem::temp_directory_path() /
                ("worklark-bench-lists-" + std::to_string(std::random_device{}())))
                   .string();
  std::filesystem::create_directories(folder.dir);
  if (task_folder_create(folder.dir.c_str(), "BENCH", "AAA") != 0) return;
  int slots = tasks + 1 + (with_spare ? 1 : 0);  // header record, tasks, spare
  int pages = (slots + TASK_RECORDS_PER_PAGE - 1) / TASK_RECORDS_PER_PAGE;
  {
    std::ofstream out(folder.dir + "/BENCH.TSK", std::ios::binary | std::ios::app);
    std::vector<char> zeros(static_cast<size_t>(TASK_BODY_SIZE + 1) * TASK_RECORDS_PER_PAGE, 0);
    for (int p = 1; p < pages; ++p) out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  if (task_folder_open(&folder.tasks, folder.dir.c_str(), "BENCH") != 0) return;
  std::mt19937 rng(4242);
  TaskRecord task;
  for (int n = 1; n <= tasks; ++n) {
    random_task(rng, static_cast<uint32_t>(n), &task);
    record_file_write(folder.tasks.file, static_cast<uint16_t>(n), &task, RECORD_IN_USE);
  }
  if (with_spare) {
    folder.spare = tasks + 1;
    random_task(rng, static_cast<uint32_t>(folder.spare), &task);
    record_file_write(folder.tasks.file, static_cast<uint16_t>(folder.spare), &task, 0);
  }
  rebuild_folder_lists(&folder.tasks);
}

void close_bench_folder(BenchFolder &folder) {
  task_folder_close(&folder.tasks);
  std::error_code ec;
  std::filesystem::remove_all(folder.dir, ec);
}

// One insert into all seven lists of a folder of N tasks (taken out again
// outside the timing, so every iteration sees the same folder).
void BM_LinkAll(benchmark::State &state) {
  BenchFolder folder;
  open_bench_folder(folder, static_cast<int>(state.range(0)), true);
  std::mt19937 rng(7);
  TaskRecord task;
  for (auto _ : state) {
    state.PauseTiming();
    random_task(rng, static_cast<uint32_t>(rng() % 100000), &task);
    state.ResumeTiming();
    task_link_all(&folder.tasks, folder.spare, &task);
    state.PauseTiming();
    task_unlink_all(&folder.tasks, folder.spare, &task);
    state.ResumeTiming();
  }
  close_bench_folder(folder);
}
BENCHMARK(BM_LinkAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Rebuild(benchmark::State &state) {
  BenchFolder folder;
  open_bench_folder(folder, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rebuild_folder_lists(&folder.tasks));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  close_bench_folder(folder);
}
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_RebuildWalking(benchmark::State &state) {
  BenchFolder folder;
  open_bench_folder(folder, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rebuild_folder_lists_walking(&folder.tasks));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  close_bench_folder(folder);
}
BENCHMARK(BM_RebuildWalking)->Arg(1000)->Unit(benchmark::kMillisecond);

double seconds_of(int (*rebuild)(TaskFolder *), TaskFolder *folder, int repetitions) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) rebuild(folder);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / repetitions;
}

void print_walking_over_fast() {
  BenchFolder folder;
  open_bench_folder(folder, 1000);
  rebuild_folder_lists(&folder.tasks);
  double fast = seconds_of(rebuild_folder_lists, &folder.tasks, 20);
  double walking = seconds_of(rebuild_folder_lists_walking, &folder.tasks, 5);
  close_bench_folder(folder);
  printf("rebuild of 1000 tasks: walking %.2f ms, fast %.3f ms, walking/fast = %.1f\n", walking * 1e3, fast * 1e3,
         fast > 0 ? walking / fast : 0.0);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_walking_over_fast();
  return 0;
}
