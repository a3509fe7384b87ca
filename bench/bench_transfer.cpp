// Moving tasks between folders: importing 10,000 tasks into a folder of
// 10,000 (goal under 1 s; with memos under 300 ms), exporting 10,000 tagged
// tasks (under 200 ms) and moving 5,000 tasks to another folder and taking
// them in there (under 1 s end to end; with memos under 500 ms). Each runs
// without memos and with a memo of 200 bytes on every tenth task (argument:
// 0 or 10): every memo that arrives is a new file. A run searches the
// directory once for the memo files, so a memo name that no file holds is
// created without a failed open and a lookup of the name in another case;
// `lookups` counts those lookups a round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_file.h"
#include "tasks/transfer_tagged.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

void set_text(char *field, size_t width, const char *text) {
  memset(field, ' ', width - 1);
  memcpy(field, text, std::min(strlen(text), width - 1));
  field[width - 1] = 0;
}
#define SET(task, field, text) set_text((task).field, sizeof(task).field, text)

const char *const NAMES[] = {"ANN", "BOB", "CAROL", "DAVE", "EVE", "TBD", ""};

// A data directory with folders A and B; A holds `tasks` tasks, every
// `tag_every`-th of them tagged, every `memo_every`-th with a memo (0: none).
struct BenchDirectory {
  std::string dir;
  TaskFolder folder;
  bool ok = false;

  BenchDirectory(int tasks, int tag_every, int memo_every) {
    dir = (std::filesystem::temp_directory_path() / ("worklark-bench-transfer-" + std::to_string(std::random_device{}())))
              .string();
    std::filesystem::create_directories(dir);
    load_configuration(dir.c_str(), &config);
    task_folder_init(&folder);
    if (task_folder_create(dir.c_str(), "A", "AAA") != 0 || task_folder_create(dir.c_str(), "B", "AAB") != 0) return;
    if (task_folder_open(&folder, dir.c_str(), "A") != 0) return;
    std::mt19937 rng(77);
    std::string memo(200, 'm');
    for (int n = 1; n <= tasks; ++n) {
      TaskRecord task;
      init_header_record(&task);
      char digit[2] = {static_cast<char>('1' + rng() % 9), 0};
      SET(task, priority, digit);
      SET(task, assigned_to, NAMES[rng() % 7]);
      char date[7];
      snprintf(date, sizeof date, "%02u%02u26", 1 + static_cast<unsigned>(rng() % 12),
               1 + static_cast<unsigned>(rng() % 28));
      SET(task, deadline, date);
      task.task_number = 500000u + static_cast<uint32_t>(n);
      task.flags = n % tag_every == 0 ? TASK_TAGGED : 0;
      if (memo_every && n % memo_every == 0) {
        task.memo_mark = '+';
        std::ofstream(dir + "/" + cp437_to_utf8(task_memo_name(&folder, &task)) + "." + MEMO_EXTENSION) << memo;
      }
      if (record_file_allocate(folder.file) != n || write_task(&folder, n, &task) == -1) return;
    }
    ok = rebuild_folder_lists(&folder) == tasks && task_folder_flush(&folder) == 0;
  }
  ~BenchDirectory() {
    task_folder_close(&folder);
    std::filesystem::remove_all(dir);
  }
  std::vector<char> bytes(const char *name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  void put(const char *name, const std::vector<char> &bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The memo files as they are now, so that each round starts from them.
  std::vector<std::string> memo_files() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".MMO") names.push_back(entry.path().filename().string());
    return names;
  }
  void remove_memos_except(const std::vector<std::string> &keep) {
    for (const std::string &name : memo_files())
      if (std::find(keep.begin(), keep.end(), name) == keep.end()) std::filesystem::remove(dir + "/" + name);
  }
};

void BM_Export10000Tagged(benchmark::State &state) {
  BenchDirectory data(10000, 1, static_cast<int>(state.range(0)));
  if (!data.ok) return state.SkipWithError("fixture");
  for (auto _ : state) {
    TransferOutcome outcome;
    if (write_transfer_file(&data.folder, data.dir.c_str(), "OUT", EXPORT_EXTENSION, false, TRANSFER_COPY, nullptr,
                            &outcome) != TRANSFER_OK ||
        outcome.tasks != 10000)
      return state.SkipWithError("export");
  }
}
BENCHMARK(BM_Export10000Tagged)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Import10000Into10000(benchmark::State &state) {
  BenchDirectory data(10000, 1, static_cast<int>(state.range(0)));
  if (!data.ok) return state.SkipWithError("fixture");
  TransferOutcome outcome;
  if (write_transfer_file(&data.folder, data.dir.c_str(), "IN", EXPORT_EXTENSION, false, TRANSFER_COPY, nullptr,
                          &outcome) != TRANSFER_OK || task_folder_close(&data.folder) != 0)
    return state.SkipWithError("export");
  std::vector<char> original = data.bytes("A.TSK");
  std::vector<std::string> memos = data.memo_files();
  for (auto _ : state) {
    state.PauseTiming();
    task_folder_close(&data.folder);
    data.put("A.TSK", original);
    data.remove_memos_except(memos);
    task_folder_open(&data.folder, data.dir.c_str(), "A");
    state.ResumeTiming();
    unsigned long before = file_lookups_made();
    if (read_transfer_file(&data.folder, data.dir.c_str(), "IN", EXPORT_EXTENSION, nullptr, &outcome) != TRANSFER_OK ||
        outcome.tasks != 10000)
      return state.SkipWithError("import");
    state.counters["lookups"] = static_cast<double>(file_lookups_made() - before);
  }
}
BENCHMARK(BM_Import10000Into10000)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// Half of 10,000 tasks tagged, moved to B, then B opened and its NAME.CPY
// taken in as Select does.
void BM_Move5000EndToEnd(benchmark::State &state) {
  BenchDirectory data(10000, 2, static_cast<int>(state.range(0)));
  if (!data.ok || task_folder_close(&data.folder) != 0) return state.SkipWithError("fixture");
  std::vector<char> original = data.bytes("A.TSK");
  std::vector<char> empty_b = data.bytes("B.TSK");
  std::vector<std::string> memos = data.memo_files();
  std::vector<std::vector<char>> memo_bytes;
  for (const std::string &name : memos) memo_bytes.push_back(data.bytes(name.c_str()));
  for (auto _ : state) {
    state.PauseTiming();
    data.put("A.TSK", original);
    data.put("B.TSK", empty_b);
    data.remove_memos_except(memos);
    for (size_t i = 0; i < memos.size(); ++i) data.put(memos[i].c_str(), memo_bytes[i]);
    task_folder_open(&data.folder, data.dir.c_str(), "A");
    state.ResumeTiming();
    unsigned long before = file_lookups_made();
    TransferOutcome outcome;
    if (transfer_tagged(&data.folder, data.dir.c_str(), "B", TRANSFER_MOVE, &outcome) != TRANSFER_OK ||
        outcome.tasks != 5000)
      return state.SkipWithError("move");
    if (task_folder_flush(&data.folder) != 0 || task_folder_open(&data.folder, data.dir.c_str(), "B") != 0)
      return state.SkipWithError("select");
    if (take_in_transfers(&data.folder, data.dir.c_str(), nullptr, nullptr, &outcome) != TRANSFER_OK ||
        outcome.tasks != 5000)
      return state.SkipWithError("take in");
    state.counters["lookups"] = static_cast<double>(file_lookups_made() - before);
    state.PauseTiming();
    task_folder_close(&data.folder);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Move5000EndToEnd)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
