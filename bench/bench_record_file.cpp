// Record reads through the page cache of a task-folder-shaped record file:
// hits (every read on a cached page) and misses (a stride over more pages
// than the cache holds, so every read loads a page).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "store/record_file.h"

namespace {

constexpr int H = 8, B = 183, R = 8, C = 8;
constexpr int PAGES = 64;

struct Fixture {
  std::string dir;
  unsigned char header[H] = {};
  RecordFile *file = nullptr;
};

Fixture open_fixture() {
  Fixture f;
  f.dir = (std::filesystem::temp_directory_path() /
           ("worklark-bench-" + std::to_string(std::random_device{}())))
              .string();
  std::filesystem::create_directories(f.dir);
  f.file = record_file_create(f.dir.c_str(), "BENCH", "TSK", B, H, f.header, R, C);
  if (!f.file) return f;
  unsigned char body[B] = {};
  for (int n = 0; n < PAGES * R; ++n) {
    int record = record_file_allocate(f.file);
    if (record < 0) break;
    body[0] = static_cast<unsigned char>(n);
    record_file_write(f.file, static_cast<uint16_t>(record), body, RECORD_IN_USE);
  }
  return f;
}

void close_fixture(Fixture &f) {
  if (f.file) record_file_close(f.file);
  std::error_code ec;
  std::filesystem::remove_all(f.dir, ec);
}

bool opened(const Fixture &f, benchmark::State &state) {
  if (!f.file) state.SkipWithError("cannot create the record file");
  return f.file != nullptr;
}

void BM_ReadHit(benchmark::State &state) {
  Fixture f = open_fixture();
  if (!opened(f, state)) return;
  unsigned char body[B];
  uint16_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record_file_read(f.file, n, body));
    n = static_cast<uint16_t>((n + 1) % R);  // all on page 0
  }
  state.SetItemsProcessed(state.iterations());
  close_fixture(f);
}
BENCHMARK(BM_ReadHit);

void BM_ReadMiss(benchmark::State &state) {
  Fixture f = open_fixture();
  if (!opened(f, state)) return;
  record_file_flush(f.file);  // no write-back inside the loop
  unsigned char body[B];
  int page = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record_file_read(f.file, static_cast<uint16_t>(page * R), body));
    page = (page + 1) % PAGES;  // cycling over 64 pages with 8 slots: always a miss
  }
  state.SetItemsProcessed(state.iterations());
  close_fixture(f);
}
BENCHMARK(BM_ReadMiss);

// A full folder (32,767 records in use): each iteration frees one record in
// the last page and allocates again, which must find exactly that slot.
void BM_AllocateInFullFile(benchmark::State &state) {
  Fixture f;
  f.dir = (std::filesystem::temp_directory_path() /
           ("worklark-bench-" + std::to_string(std::random_device{}())))
              .string();
  std::filesystem::create_directories(f.dir);
  f.file = record_file_create(f.dir.c_str(), "BENCH", "TSK", B, H, f.header, R, C);
  constexpr int RECORDS = 32767;
  for (int n = 0; f.file && n < RECORDS; ++n)
    if (record_file_allocate(f.file) < 0) break;
  if (!f.file || record_file_slot_count(f.file) < RECORDS) {
    state.SkipWithError("cannot build the record file");
    close_fixture(f);
    return;
  }
  record_file_flush(f.file);
  uint16_t freed = RECORDS - 5;
  for (auto _ : state) {
    record_file_delete(f.file, freed);
    int got = record_file_allocate(f.file);
    if (got != freed) state.SkipWithError("allocation chose another slot");
  }
  state.SetItemsProcessed(state.iterations());
  close_fixture(f);
}
BENCHMARK(BM_AllocateInFullFile)->Unit(benchmark::kMicrosecond);

// The after-command flush: with nothing written since the last sync, and
// after one changed record (a write-back of one page and a sync).
void BM_FlushUnchanged(benchmark::State &state) {
  Fixture f = open_fixture();
  if (!opened(f, state)) return;
  record_file_flush(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(record_file_flush(f.file));
  close_fixture(f);
}
BENCHMARK(BM_FlushUnchanged);

void BM_FlushAfterOneChange(benchmark::State &state) {
  Fixture f = open_fixture();
  if (!opened(f, state)) return;
  unsigned char body[B] = {};
  for (auto _ : state) {
    body[1]++;
    record_file_write(f.file, 3, body, KEEP_FLAG);
    benchmark::DoNotOptimize(record_file_flush(f.file));
  }
  close_fixture(f);
}
BENCHMARK(BM_FlushAfterOneChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
