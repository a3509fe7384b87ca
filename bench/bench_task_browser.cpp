// The task browser's data work in a folder of 30,000 tasks: linking one new
// task into the seven lists, re-linking a changed deadline, searching the
// whole folder, removing half the tasks at once, and building the index
// when the browser opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/sort_index.h"
#include "tasks/task_fields.h"
#include "tasks/task_folder.h"

namespace {

constexpr int TASKS = 30000;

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
  task->task_number = number;
}

// A temporary folder of TASKS tasks, open, with its index.
struct BigFolder {
  std::string dir;
  SortIndex index;
  std::mt19937 random{42};
  BigFolder() {
    char pattern[] = "/tmp/wlbenchXXXXXX";
    dir = mkdtemp(pattern);
    set_data_directory(dir.c_str());
    create_task_folder_file("BIG", "AAA");
    snprintf(folder_name, sizeof folder_name, "BIG");
    open_task_folder();
    sort_index_build(&index, &shared_folder);
    for (int i = 1; i <= TASKS; ++i) {
      TaskRecord task;
      random_task(random, static_cast<uint32_t>(i), &task);
      int r = record_file_allocate(open_folder_file);
      sort_index_link_all(&index, &task, r);
    }
    folder_header.task_count = TASKS;
    record_file_flush(open_folder_file);
  }
  ~BigFolder() {
    close_task_folder();
    std::string command = "rm -rf " + dir;
    if (system(command.c_str()) != 0) perror("rm");
  }
};

void BM_AddOneTask(benchmark::State &state) {
  BigFolder folder;
  uint32_t number = TASKS;
  for (auto _ : state) {
    TaskRecord task;
    random_task(folder.random, ++number, &task);
    int r = record_file_allocate(open_folder_file);
    if (r > MAX_LINKED_RECORD) {
      state.SkipWithError("folder full");
      break;
    }
    sort_index_link_all(&folder.index, &task, r);
  }
}
BENCHMARK(BM_AddOneTask)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_ChangeDeadline(benchmark::State &state) {
  BigFolder folder;
  for (auto _ : state) {
    int r = 1 + static_cast<int>(folder.random() % TASKS);
    TaskRecord task;
    read_task(r, &task);
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) sort_index_unlink(&folder.index, &task, k, r);
    snprintf(task.deadline, sizeof task.deadline, "%02u%02u27", static_cast<unsigned>(1 + folder.random() % 12),
             static_cast<unsigned>(1 + folder.random() % 28));
    for (int k : {SORT_PRIORITY, SORT_NAME, SORT_DEADLINE}) sort_index_link(&folder.index, &task, k, r);
    write_task(r, &task);
  }
}
BENCHMARK(BM_ChangeDeadline)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SearchWholeFolder(benchmark::State &state) {
  BigFolder folder;
  for (auto _ : state) {
    int found = 0;
    for (const SortIndexEntry &entry : *folder.index.lists[SORT_PRIORITY])
      found += task_matches(&folder.index.keys[static_cast<size_t>(entry.record)], "NOWHERE");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchWholeFolder)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State &state) {
  BigFolder folder;
  for (auto _ : state) {
    SortIndex index;
    sort_index_build(&index, &shared_folder);
    benchmark::DoNotOptimize(index.usable);
  }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_DeleteHalfTagged(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    BigFolder folder;
    std::vector<int> doomed;
    for (int r = 1; r <= TASKS; r += 2) doomed.push_back(r);
    state.ResumeTiming();
    sort_index_remove_many(&folder.index, doomed);
    state.PauseTiming();
  }
}
BENCHMARK(BM_DeleteHalfTagged)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
