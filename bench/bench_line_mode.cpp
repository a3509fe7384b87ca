// The line-mode update shell against a folder of 10,000 tasks, run as the
// built `worklark -U`:
// - a batch: 10,000 SET/ADD commands piped in at once. Reports updates per
//   second for the whole run (start-up, folder open, every update written
//   through to the file, syncs whenever the input runs dry, close). Goal: the
//   run under a second.
// - a user: one command at a time, the next written only once the answer
//   and prompt came back, so every update is synced before it is confirmed.
//   Reports the time per answer.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/task_folder.h"

namespace {

constexpr int TASKS = 10000;
constexpr int COMMANDS = 10000;
// Task numbers start above 16 bits, as a long-used counter hands them out.
constexpr uint32_t FIRST_TASK_NUMBER = 70001;
constexpr const char *FOLDER = "BENCH";

std::string bench_dir;

// worklark sits beside the benchmark executables in the build directory.
std::string worklark_path() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "worklark").string();
}

// Builds FOLDER.TSK with TASKS tasks in records 1..TASKS, all seven lists
// chained in record order (task numbers ascend, every other key is equal).
// Allocating once per page and writing the page's other slots directly keeps
// the build linear in the number of pages scanned.
bool build_folder() {
  if (task_folder_create(bench_dir.c_str(), FOLDER, "BCH") != 0) return false;
  FolderHeader header;
  RecordFile *file = record_file_open(bench_dir.c_str(), FOLDER, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                      FOLDER_HEADER_SIZE, &header, TASK_RECORDS_PER_PAGE,
                                      TASK_CACHE_PAGES);
  if (!file) return false;
  TaskRecord task;
  init_header_record(&task);
  for (int k = 0; k < SORT_ORDER_COUNT; k++) task.next_link[k] = 1;
  bool ok = record_file_write(file, 0, &task, KEEP_FLAG) != -1;
  for (int record = 1; ok && record <= TASKS; record++) {
    if (record % TASK_RECORDS_PER_PAGE == 0 || record == 1) {
      ok = record_file_allocate(file) == record;
      if (!ok) break;
    }
    init_header_record(&task);
    task.task_number = FIRST_TASK_NUMBER + static_cast<uint32_t>(record - 1);
    memcpy(task.hours_worked, "   0.00", 7);
    memcpy(task.priority, "3", 1);
    snprintf(task.description, sizeof task.description, "benchmark task %d", record);
    for (int k = 0; k < SORT_ORDER_COUNT; k++) {
      task.next_link[k] = static_cast<int16_t>(record < TASKS ? record + 1 : 0);
      task.prev_link[k] = static_cast<int16_t>(record - 1);
    }
    ok = record_file_write(file, static_cast<uint16_t>(record), &task, RECORD_IN_USE) != -1;
  }
  header.task_count = TASKS;
  if (record_file_close(file) != 0) ok = false;
  return ok;
}

// FOLDER, then COMMANDS updates on pseudo-random tasks, then QUIT.
std::string command_script() {
  std::string script = std::string("FOLDER ") + FOLDER + "\n";
  uint32_t seed = 12345;
  char line[64];
  for (int i = 0; i < COMMANDS; i++) {
    seed = seed * 1103515245u + 12345u;
    uint32_t number = FIRST_TASK_NUMBER + (seed >> 8) % TASKS;
    if (i % 2 == 0) snprintf(line, sizeof line, "set %u 1.5\n", number);
    else snprintf(line, sizeof line, "ADD %u 0.25\n", number);
    script += line;
  }
  return script + "QUIT\n";
}

int count_updates(const std::string &path) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return -1;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  int count = 0;
  for (size_t at = text.find("-> Update Performed\n"); at != std::string::npos;
       at = text.find("-> Update Performed\n", at + 1))
    count++;
  return count;
}

void BM_LineModeUpdates(benchmark::State &state) {
  if (bench_dir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "worklark-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      state.SkipWithError("no temporary directory");
      return;
    }
    bench_dir = pattern;
    if (!build_folder()) {
      state.SkipWithError("could not build the folder");
      return;
    }
  }
  const std::string script = command_script();
  const std::string output = bench_dir + "/shell.out";
  const std::string command = "'" + worklark_path() + "' '-d" + bench_dir + "' -u > '" + output + "'";
  double total_seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FILE *shell = popen(command.c_str(), "w");
    if (!shell) {
      state.SkipWithError("could not start worklark");
      return;
    }
    fwrite(script.data(), 1, script.size(), shell);
    int status = pclose(shell);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total_seconds += seconds;
    if (status != 0 || count_updates(output) != COMMANDS) {
      state.SkipWithError("the shell did not perform every update");
      return;
    }
  }
  state.counters["updates_per_second"] =
      benchmark::Counter(static_cast<double>(COMMANDS) * static_cast<double>(state.iterations()) /
                         total_seconds);
  state.counters["tasks"] = TASKS;
}
BENCHMARK(BM_LineModeUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The shell as a child process with a pipe each way.
struct ShellProcess {
  pid_t pid = -1;
  int to_shell = -1;
  int from_shell = -1;
};

bool start_shell(ShellProcess *shell) {
  int in[2], out[2];
  if (pipe(in) != 0) return false;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  std::string program = worklark_path();
  std::string directory = "-d" + bench_dir;
  shell->pid = fork();
  if (shell->pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), directory.c_str(), "-u", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  shell->to_shell = in[1];
  shell->from_shell = out[0];
  return shell->pid > 0;
}

// Reads the shell's output until it ends with the prompt. False at its end.
bool await_prompt(const ShellProcess &shell, std::string *seen) {
  char buffer[4096];
  while (seen->size() < 3 || seen->compare(seen->size() - 3, 3, "-> ") != 0) {
    ssize_t n = read(shell.from_shell, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool send_line(const ShellProcess &shell, const std::string &line) {
  return write(shell.to_shell, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

int stop_shell(ShellProcess *shell) {
  close(shell->to_shell);
  close(shell->from_shell);
  int status = -1;
  waitpid(shell->pid, &status, 0);
  return status;
}

constexpr int USER_COMMANDS = 200;

void BM_LineModeUserAnswers(benchmark::State &state) {
  if (bench_dir.empty()) {
    state.SkipWithError("the batch benchmark builds the folder first");
    return;
  }
  double total_seconds = 0;
  int answers = 0;
  for (auto _ : state) {
    ShellProcess shell;
    std::string seen;
    bool started = start_shell(&shell) && await_prompt(shell, &seen);
    seen.clear();
    if (!started || !send_line(shell, std::string("FOLDER ") + FOLDER + "\n") || !await_prompt(shell, &seen)) {
      state.SkipWithError("could not start the shell");
      return;
    }
    char line[64];
    for (int i = 0; i < USER_COMMANDS; i++) {
      snprintf(line, sizeof line, "ADD %u 0.25\n", FIRST_TASK_NUMBER + static_cast<uint32_t>(i * 37 % TASKS));
      seen.clear();
      auto start = std::chrono::steady_clock::now();
      bool answered = send_line(shell, line) && await_prompt(shell, &seen);
      total_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!answered || seen.find("Update Performed") == std::string::npos) {
        stop_shell(&shell);
        state.SkipWithError("the shell did not perform an update");
        return;
      }
      answers++;
    }
    send_line(shell, "QUIT\n");
    if (stop_shell(&shell) != 0) {
      state.SkipWithError("the shell did not end cleanly");
      return;
    }
  }
  state.counters["ms_per_answer"] = 1000.0 * total_seconds / answers;
}
BENCHMARK(BM_LineModeUserAnswers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!bench_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(bench_dir, ec);
  }
  return 0;
}
