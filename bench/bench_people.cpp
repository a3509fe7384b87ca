// The people's files at size: 2,000 people, each with a personal calendar
// of three years (2024 to 2026, today being 5 March 2026), on the memory
// console. Goals: every browser key under 1 ms, a month of the editor drawn
// under 2 ms, the available hours of one person over a year under 1 ms, the
// Calendar Purge of the two past years and the Personnel Re-Index each under
// 200 ms. The per-key and per-month figures are the "per_key" counters; the
// browser's opening (which reads the list order once) is in each of them,
// spread over the keys, and on its own in BM_BrowserOpen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resource_reindex.h"
#include "people/resources.h"
#include "people/screens/calendar_editor.h"
#include "people/screens/personnel_commands.h"
#include "people/screens/resource_browser.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "ui/screen.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

constexpr int PEOPLE = 2000;
std::string bench_dir;
std::vector<char> saved_resources, saved_calendar;
int sample_head = 0;
CalendarFile calendar;
ResourceDatabase resources;

// The files as the program hands them to the personnel screens.
PeopleFiles people_files() { return PeopleFiles{bench_dir.c_str(), &calendar, &resources, clock_today()}; }

int closed_on_weekends() { return 0; }

void set_text(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  memcpy(field, text, std::min(strlen(text), size - 1));
  field[size - 1] = 0;
}

std::vector<char> read_all(const std::string &path) {
  std::vector<char> bytes;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
  }
  return bytes;
}

void write_all(const std::string &path, const std::vector<char> &bytes) {
  if (FILE *f = fopen(path.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

// A year after `tail` in its chain, with the company's days.
int append_year(int tail, int full_year) {
  CalendarYear year;
  calendar_read_year(&calendar, tail, &year);
  int record = record_file_allocate(calendar.file);
  year.next = static_cast<int16_t>(record);
  record_file_write(calendar.file, static_cast<uint16_t>(tail), &year, KEEP_FLAG);
  new_company_year(&year, full_year, 0);
  year.next = 0;
  year.previous = static_cast<int16_t>(tail);
  record_file_write(calendar.file, static_cast<uint16_t>(record), &year, RECORD_IN_USE);
  return record;
}

// A chain 2024, 2025, 2026 whose head is a new record (or record 0).
int three_years(int head) {
  CalendarYear year;
  new_company_year(&year, 2024, 0);
  year.next = 0;
  year.previous = -1;
  record_file_write(calendar.file, static_cast<uint16_t>(head), &year, RECORD_IN_USE);
  append_year(append_year(head, 2025), 2026);
  return head;
}

void open_files() {
  calendar_open(&calendar, bench_dir.c_str(), clock_today().year, closed_on_weekends);
  resource_open(&resources, bench_dir.c_str());
}

void close_files() {
  resource_close(&resources);
  calendar_close(&calendar);
}

// Builds the data directory once and keeps a copy of both files, so that a
// benchmark that changes them can start again from the same state.
void build_people() {
  if (!bench_dir.empty()) return;
  bench_dir = (std::filesystem::temp_directory_path() / "worklark_bench_people_XXXXXX").string();
  if (!mkdtemp(bench_dir.data())) abort();
  console_open(CONSOLE_MEMORY, false);
  init_screen(2, 1, 0xB0, 0);
  clock_use_virtual(true);
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  load_configuration(bench_dir.c_str(), &config);
  open_files();
  three_years(0);
  static const char *const DEPARTMENTS[] = {"SALES", "ADMIN", "SUPPORT", "FIELD", "LAB"};
  for (int i = 0; i < PEOPLE; ++i) {
    int record = record_file_allocate(resources.file);
    ResourceRecord person;
    init_resource_head(&person);
    char name[16];
    snprintf(name, sizeof name, "P%05d", (i * 7919) % 100000);
    set_text(person.name, sizeof person.name, name);
    set_text(person.department, sizeof person.department, DEPARTMENTS[i % 5]);
    set_text(person.phone, sizeof person.phone, "555-0100");
    set_text(person.street, sizeof person.street, i == PEOPLE - 1 ? "Last Lane" : "Main Street");
    person.serial = i + 1;
    person.calendar_head = static_cast<int16_t>(three_years(record_file_allocate(calendar.file)));
    record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE);
    if (i == 0) sample_head = person.calendar_head;
  }
  resource_rebuild_list(&resources);
  close_files();
  saved_resources = read_all(bench_dir + "/RES.DB");
  saved_calendar = read_all(bench_dir + "/CALENDAR.DB");
  open_files();
}

void restore_files() {
  close_files();
  write_all(bench_dir + "/RES.DB", saved_resources);
  write_all(bench_dir + "/CALENDAR.DB", saved_calendar);
  open_files();
}

void per_key(benchmark::State &state, int keys) {
  state.counters["per_key"] =
      benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// `rounds` times the key pair, then Esc (at most 255 keys: the queue holds
// 256); the browser opens on the first person.
void browse_keys(benchmark::State &state, int first, int second, int rounds, std::vector<int> before = {}) {
  build_people();
  for (auto _ : state) {
    keyboard_clear();
    for (int key : before) keyboard_queue_key(key);
    for (int i = 0; i < rounds; ++i) {
      keyboard_queue_key(first);
      keyboard_queue_key(second);
    }
    keyboard_queue_key(KEY_ESC);
    PeopleFiles people = people_files();
    resource_browse(&people);
  }
  if (rounds > 0) per_key(state, 2 * rounds + static_cast<int>(before.size()));
}

// Opening and leaving: the list order and search texts are read once here.
void BM_BrowserOpen(benchmark::State &state) { browse_keys(state, 0, 0, 0); }
void BM_BrowserDownUp(benchmark::State &state) { browse_keys(state, KEY_DOWN, KEY_UP, 100); }
void BM_BrowserPageDownUp(benchmark::State &state) { browse_keys(state, KEY_PGDN, KEY_PGUP, 100); }
void BM_BrowserEndHome(benchmark::State &state) { browse_keys(state, KEY_END, KEY_HOME, 20); }
void BM_BrowserTag(benchmark::State &state) { browse_keys(state, 'T', 'T', 50); }
// F5 from the first person to the last, whose street alone matches.
void BM_BrowserRepeatFind(benchmark::State &state) {
  build_people();
  snprintf(resource_search, sizeof resource_search, "%-40s", "LAST LANE");
  browse_keys(state, KEY_HOME, KEY_F5, 5);
}

void BM_EditorMonths(benchmark::State &state) {
  build_people();
  for (auto _ : state) {
    keyboard_clear();
    for (int i = 0; i < 11; ++i) keyboard_queue_key(KEY_PGDN);
    for (int i = 0; i < 11; ++i) keyboard_queue_key(KEY_PGUP);
    keyboard_queue_key(KEY_ESC);
    calendar_edit(&calendar, sample_head, "Availability for P00000");
  }
  per_key(state, 22);
}

void BM_AvailableHoursOfAYear(benchmark::State &state) {
  build_people();
  // 2026: today (5 March) to 31 December count.
  DayNumber first = day_number_of(126, 1, 1), last = day_number_of(126, 12, 31);
  DayNumber today = day_number_of(126, 3, 5);
  double hours = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(hours = calendar_available_hours(&calendar, sample_head, first, last, today));
  state.counters["hours"] = hours;
}

void BM_CalendarPurge(benchmark::State &state) {
  build_people();
  for (auto _ : state) {
    state.PauseTiming();
    restore_files();
    keyboard_clear();
    keyboard_queue_key('Y');
    PeopleFiles people = people_files();
    state.ResumeTiming();
    calendar_purge_command(&people);
    calendar_flush(&calendar);
  }
}

void BM_PersonnelReIndex(benchmark::State &state) {
  build_people();
  for (auto _ : state) {
    keyboard_clear();
    keyboard_queue_key('Y');
    PeopleFiles people = people_files();
    resource_reindex(&people);
    resource_flush(&resources);
  }
}

}  // namespace

BENCHMARK(BM_BrowserOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserDownUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserPageDownUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserEndHome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserRepeatFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorMonths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvailableHoursOfAYear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalendarPurge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonnelReIndex)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close_files();
  if (!bench_dir.empty()) std::filesystem::remove_all(bench_dir);
  return 0;
}
