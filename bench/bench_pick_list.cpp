// The folder pick list: building and showing a list of N names that arrive
// in ascending order, as the directory search returns them, then leaving it
// with Esc. The goal is under 5 ms for 10,000 names. PickFile adds the
// directory search over as many empty .TSK files.
//
// Figures on the development machine, 10,000 names: 273 ms while every name
// was inserted by a walk from the head (quadratic), 1.0 ms since a name
// greater than the tail's is appended at once (PickFile: 296 ms, then 7 ms,
// about 5 ms since the search takes ASCII names as they are and sorts them
// as packed numbers; 4.7-7.0 ms at load average 3-9). With the directory
// read by getdents64, the names kept in fixed-size buffers, tested by table
// and radix-sorted, "*.TSK" matched as a suffix and the items allocated in
// blocks: 3.9-4.7 ms at load average 3-5 (the old code 4.7-5.6 ms beside
// it), of which the file system's own read (kernel_ms) is 2.6-3.3 ms and
// the whole search (search_ms, the kernel's read included) 3.3-4.2 ms.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace {

struct SortedNames {
  int count;
  int next;
};

int next_name(void *source, char *buffer) {
  SortedNames *names = static_cast<SortedNames *>(source);
  if (names->next >= names->count) return 0;
  snprintf(buffer, PICK_NAME_SIZE, "F%07d", names->next++);
  return 1;
}

int first_name(void *source, char *buffer) {
  static_cast<SortedNames *>(source)->next = 0;
  return next_name(source, buffer);
}

void start_screen() {
  console_open(CONSOLE_MEMORY, false);
  clock_use_virtual(true);
  keyboard_clear();
  init_screen(2, 1, 0xB0, 0);
}

void stop_screen() {
  shutdown_screen();
  console_close();
  clock_use_virtual(false);
}

void BM_PickListSortedNames(benchmark::State &state) {
  start_screen();
  SortedNames names{static_cast<int>(state.range(0)), 0};
  char result[PICK_NAME_SIZE];
  for (auto _ : state) {
    keyboard_queue_key(KEY_ESC);
    pick_list(&names, result, 10, 7, 63, 8, 12, "Pick A Task Folder", first_name, next_name,
              nullptr, "PICK_SELECT");
    benchmark::DoNotOptimize(result);
  }
  state.counters["names"] = static_cast<double>(names.next);
  stop_screen();
}
BENCHMARK(BM_PickListSortedNames)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A directory of `files` empty .TSK files; "" when it cannot be made.
std::string folder_directory(int files) {
  char pattern[] = "/tmp/wl_bench_pick_XXXXXX";
  if (!mkdtemp(pattern)) return "";
  std::string dir = pattern;
  for (int i = 0; i < files; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/F%07d.TSK", i);
    std::ofstream(dir + name).flush();
  }
  return dir;
}

void pick_folder(const std::string &dir) {
  char result[PICK_NAME_SIZE];
  keyboard_queue_key(KEY_ESC);
  pick_file(dir.c_str(), "*.TSK", "Pick A Task Folder", result, "PICK_SELECT");
  benchmark::DoNotOptimize(result);
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of 21 timings of `work`, in milliseconds.
template <typename Work>
double median_ms(Work work) {
  std::vector<double> times;
  for (int run = 0; run < 21; ++run) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(milliseconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The file system's own read of the directory, which no search can go
// below: open, getdents64 into a 64 KiB buffer until the end, close.
long read_directory(const std::string &dir) {
  alignas(8) static char buffer[64 * 1024];
  long entries = 0;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
    for (long at = 0; at < n; ++entries) at += reinterpret_cast<const struct dirent64 *>(buffer + at)->d_reclen;
  close(fd);
  return entries;
}

// The pick list over a directory of N folders, the directory search
// included. Its parts, timed on the same directory just after (medians):
// search_ms, the directory search alone; kernel_ms, the file system's read.
void BM_PickFile(benchmark::State &state) {
  std::string dir = folder_directory(static_cast<int>(state.range(0)));
  if (dir.empty()) return state.SkipWithError("no temporary directory");
  start_screen();
  for (auto _ : state) pick_folder(dir);
  stop_screen();
  state.counters["search_ms"] = median_ms([&] { benchmark::DoNotOptimize(find_short_files(dir.c_str(), "*.TSK")); });
  state.counters["kernel_ms"] = median_ms([&] { benchmark::DoNotOptimize(read_directory(dir)); });
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PickFile)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
