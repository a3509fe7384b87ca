// The real worklark on a pseudo-terminal of 80x25: the time from start to
// the main menu (the title screen ended by a key at once), the CPU an idle
// menu uses over 10 seconds, and the bytes sent to the terminal for one Down
// key in a pull-down and for a full repaint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char TITLE_PROMPT[] = "Press any key to begin";
const char WEEKEND_QUESTION[] = "Are You Normally Open On Weekends";
const char MENU_TEXT[] = "Select, Create, Work With Task Folders";

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string program_path() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "worklark";
  self[n] = '\0';
  return (std::filesystem::path(self).parent_path() / "worklark").string();
}

struct Child {
  int master = -1;
  pid_t pid = -1;
  std::string output;  // everything read so far
};

bool spawn(Child &child, const std::string &dir) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&child.master, &slave, nullptr, nullptr, &size) != 0) return false;
  std::string program = program_path();
  std::string directory_option = "-d" + dir;
  child.pid = fork();
  if (child.pid == 0) {
    close(child.master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
    if (slave > 2) close(slave);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(program.c_str(), "worklark", "-c", directory_option.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(slave);
  return child.pid > 0;
}

// Reads what is there within `wait_ms`; bytes read, -1 at the end.
long read_some(Child &child, int wait_ms) {
  struct pollfd p {child.master, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return 0;
  char buffer[8192];
  ssize_t n = read(child.master, buffer, sizeof buffer);
  if (n <= 0) return -1;
  child.output.append(buffer, static_cast<size_t>(n));
  return n;
}

bool wait_for(Child &child, const char *text, size_t from = 0, int timeout_ms = 10000) {
  long long deadline = now_ms() + timeout_ms;
  while (child.output.find(text, from) == std::string::npos) {
    if (now_ms() >= deadline) return false;
    if (read_some(child, 50) < 0) return false;
  }
  return true;
}

// Reads until nothing arrived for `quiet_ms`; the bytes read.
long drain(Child &child, int quiet_ms) {
  long total = 0;
  for (;;) {
    long n = read_some(child, quiet_ms);
    if (n <= 0) return total;
    total += n;
  }
}

// Waits for the clock's once-a-second update, so that the next second's
// update is as far away as it can be.
void sync_to_clock(Child &child) {
  drain(child, 100);
  read_some(child, 1500);
}

void send(Child &child, const std::string &bytes) {
  ssize_t n = write(child.master, bytes.data(), bytes.size());
  (void)n;
}

void finish(Child &child) {
  send(child, "\x1bq");  // Alt-Q: Quit
  drain(child, 100);
  send(child, "\r");
  long long deadline = now_ms() + 5000;
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (now_ms() >= deadline) {
      kill(child.pid, SIGTERM);
      waitpid(child.pid, &status, 0);
      break;
    }
    read_some(child, 50);
  }
  close(child.master);
}

// Starts the program and ends the title screen with a key; true once the
// main menu is up.
bool start_to_menu(Child &child, const std::string &dir) {
  if (!spawn(child, dir)) return false;
  if (!wait_for(child, TITLE_PROMPT)) return false;
  size_t from = child.output.size();
  send(child, " ");
  return wait_for(child, MENU_TEXT, from);
}

std::string prepared;

void remove_prepared() {
  std::error_code ignored;
  if (!prepared.empty()) std::filesystem::remove_all(prepared, ignored);
}

// A data directory that has had its first start (weekend question answered).
const std::string &prepared_directory() {
  std::string &dir = prepared;
  if (!dir.empty()) return dir;
  std::string pattern = (std::filesystem::temp_directory_path() / "worklark-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return dir;
  Child child;
  if (spawn(child, pattern) && wait_for(child, TITLE_PROMPT)) {
    send(child, " ");
    if (wait_for(child, WEEKEND_QUESTION)) {
      send(child, "n");
      wait_for(child, MENU_TEXT);
    }
  }
  finish(child);
  dir = pattern;
  atexit(remove_prepared);
  return dir;
}

long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the command name: state is field 3; utime and stime are 14 and 15.
  std::string rest = line.substr(close + 2);
  char *p = rest.data();
  long values[13] = {};
  strtok(p, " ");  // state
  for (int i = 0; i < 13; ++i) {
    char *word = strtok(nullptr, " ");
    if (!word) return -1;
    values[i] = atol(word);
  }
  return values[11] + values[12];
}

// Starts the program to its menu; when the menu does not appear the
// benchmark is skipped with an error and false is returned.
bool menu_or_skip(Child &child, const std::string &dir, benchmark::State &state) {
  if (start_to_menu(child, dir)) return true;
  finish(child);
  state.SkipWithError("the menu did not appear");
  return false;
}

// Nanoseconds on the CPU (the scheduler's count, finer than the ticks), or -1.
long long cpu_nanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(schedstat >> ns)) return -1;
  return ns;
}

void BM_StartToMenu(benchmark::State &state) {
  const std::string &dir = prepared_directory();
  for (auto _ : state) {
    long long start = now_ms();
    Child child;
    bool ok = start_to_menu(child, dir);
    long long elapsed = now_ms() - start;
    finish(child);
    if (!ok) {
      state.SkipWithError("the menu did not appear");
      return;
    }
    state.SetIterationTime(static_cast<double>(elapsed) / 1000.0);
  }
}
BENCHMARK(BM_StartToMenu)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleMenuCpu(benchmark::State &state) {
  const std::string &dir = prepared_directory();
  for (auto _ : state) {
    Child child;
    if (!menu_or_skip(child, dir, state)) return;
    drain(child, 200);
    long before = cpu_ticks(child.pid);
    long long ns_before = cpu_nanoseconds(child.pid);
    size_t bytes_before = child.output.size();
    long long start = now_ms();
    while (now_ms() - start < 10000) read_some(child, 200);
    long after = cpu_ticks(child.pid);
    long long ns_after = cpu_nanoseconds(child.pid);
    double seconds = static_cast<double>(now_ms() - start) / 1000.0;
    double cpu_seconds = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    // utime + stime count whole ticks (10 ms): over 10 s that resolves 0.1 %.
    state.counters["cpu_percent"] = 100.0 * cpu_seconds / seconds;
    if (ns_before >= 0 && ns_after >= 0)
      state.counters["cpu_percent_fine"] = 100.0 * static_cast<double>(ns_after - ns_before) / 1e9 / seconds;
    state.counters["bytes_per_second"] = static_cast<double>(child.output.size() - bytes_before) / seconds;
    finish(child);
  }
}
BENCHMARK(BM_IdleMenuCpu)->Iterations(1)->Unit(benchmark::kSecond);

// The fewest bytes of five tries, each away from a clock update.
void BM_BytesForDownKey(benchmark::State &state) {
  const std::string &dir = prepared_directory();
  for (auto _ : state) {
    Child child;
    if (!menu_or_skip(child, dir, state)) return;
    long fewest = -1;
    for (int i = 0; i < 5; ++i) {
      sync_to_clock(child);
      send(child, "\x1b[B");
      long n = drain(child, 150);
      if (n > 0 && (fewest < 0 || n < fewest)) fewest = n;
    }
    state.counters["bytes_down_key"] = static_cast<double>(fewest);
    finish(child);
  }
}
BENCHMARK(BM_BytesForDownKey)->Iterations(1);

// A resize repaints the whole screen: to 100x30 and back to 80x25, the
// second repaint counted.
void BM_BytesForFullRepaint(benchmark::State &state) {
  const std::string &dir = prepared_directory();
  for (auto _ : state) {
    Child child;
    if (!menu_or_skip(child, dir, state)) return;
    long fewest = -1;
    for (int i = 0; i < 3; ++i) {
      struct winsize big {};
      big.ws_row = 30;
      big.ws_col = 100;
      ioctl(child.master, TIOCSWINSZ, &big);
      drain(child, 200);
      sync_to_clock(child);
      struct winsize normal {};
      normal.ws_row = 25;
      normal.ws_col = 80;
      ioctl(child.master, TIOCSWINSZ, &normal);
      long n = drain(child, 200);
      if (n > 0 && (fewest < 0 || n < fewest)) fewest = n;
    }
    state.counters["bytes_full_repaint"] = static_cast<double>(fewest);
    finish(child);
  }
}
BENCHMARK(BM_BytesForFullRepaint)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
