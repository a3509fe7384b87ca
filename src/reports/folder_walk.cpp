// A folder that is listed but cannot be opened (another copy holds it, or
// it is damaged) is skipped and counted; the walk goes on with the next.
// Taking a folder's transfer file in commits whole or not at all and leaves
// the folder written back, so closing a walked folder has nothing to write.
#include "reports/folder_walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "people/calendar.h"
#include "platform/ascii.h"
#include "platform/file_io.h"
#include "store/dates.h"
#include "store/text_helpers.h"
#include "tasks/transfer_tagged.h"

void list_all_folders(FolderWalk *walk, const char *directory) {
  walk->directory = directory;
  walk->names.clear();
  for (const std::string &file : find_files(directory, "*.TSK")) {
    size_t dot = file.find('.');
    walk->names.push_back(file.substr(0, dot));
  }
  std::reverse(walk->names.begin(), walk->names.end());
  walk->position = 0;
  walk->skipped = 0;
  task_folder_init(&walk->folder);
}

// Opens the folder at the walk position, or the next that opens. With
// `take_in`, tasks waiting for it in its NAME.CPY arrive first, as when the
// user opens it (a transfer file that cannot be taken in stays for later).
static bool open_from_position(FolderWalk *walk, bool take_in) {
  for (; walk->position < walk->names.size(); ++walk->position) {
    if (task_folder_open(&walk->folder, walk->directory.c_str(), walk->names[walk->position].c_str()) == 0) {
      walk->scan_record = 1;
      if (take_in) {
        TransferOutcome outcome{};
        take_in_transfers(&walk->folder, walk->directory.c_str(), nullptr, nullptr, &outcome);
      }
      return true;
    }
    ++walk->skipped;
  }
  return false;
}

static bool advance(FolderWalk *walk, bool take_in) {
  task_folder_close(&walk->folder);
  ++walk->position;
  return open_from_position(walk, take_in);
}

bool start_folder_walk(FolderWalk *walk) {
  task_folder_close(&walk->folder);
  walk->position = 0;
  return open_from_position(walk, true);
}

void end_folder_walk(FolderWalk *walk) {
  task_folder_close(&walk->folder);
  walk->names.clear();
  walk->position = 0;
}

static bool walk_open(const FolderWalk *walk) { return walk->folder.file != nullptr; }

int print_timesheet(Report *report, FolderWalk *walk) {
  int count = 0;
  while (walk_open(walk) && !report->cancelled) {
    start_timesheet_section(report, walk->folder.name);
    TaskRecord task;
    int record = read_task(&walk->folder, 0, &task) >= 0 ? task.next_link[SORT_DEADLINE] : 0;
    uint32_t steps = record_file_slot_count(walk->folder.file);
    while (record > 0 && !report->cancelled && steps-- > 0) {
      if (read_task(&walk->folder, record, &task) < 0) break;
      count += print_timesheet_task(report, &task);
      record = task.next_link[SORT_DEADLINE];
    }
    advance(walk, true);
  }
  if (count) print_timesheet_totals(report);
  int cancelled = report->cancelled;
  start_report_pages(report);
  if (count) form_feed(report);
  return cancelled ? 27 : 0;
}

// Upper case, trailing blanks removed.
static void name_key(const char *name, size_t width, char *out) {
  size_t n = strnlen(name, width);
  memcpy(out, name, n);
  out[n] = '\0';
  upper_ascii(out);
  trim_right(out);
}

// The whole-number part of an hours field ("  10.75" is 10); false when
// it does not start with a number, as a blank field does not.
static bool whole_hours(const char *field, size_t width, long *hours) {
  char text[16];
  size_t n = strnlen(field, std::min(width, sizeof text - 1));
  memcpy(text, field, n);
  text[n] = '\0';
  char *end;
  *hours = strtol(text, &end, 10);
  return end != text && end[-1] >= '0' && end[-1] <= '9';
}

int next_allocation(FolderWalk *walk, const CalendarFile *calendar, const char *person, int calendar_head,
                    const char *today,
                    AllocationInterval *entry, int (*escape_pressed)()) {
  char wanted[16];
  name_key(person, 12, wanted);
  DayNumber now = day_number(today);
  while (walk_open(walk)) {
    if (escape_pressed && escape_pressed()) return 27;
    TaskRecord task;
    int record = walk->scan_record++;
    if (static_cast<uint32_t>(record) >= record_file_slot_count(walk->folder.file)) {
      if (!advance(walk, false)) return 0;
      continue;
    }
    int flag = read_task(&walk->folder, record, &task);
    if (flag < 0 || !(flag & RECORD_IN_USE)) continue;
    char assigned[16];
    name_key(task.assigned_to, sizeof task.assigned_to, assigned);
    if (strcmp(assigned, wanted) != 0) continue;
    if (!is_valid_date(task.start_date) || !is_valid_date(task.deadline) || is_valid_date(task.date_completed))
      continue;
    long budgeted, worked;
    if (!whole_hours(task.hours_budgeted, sizeof task.hours_budgeted, &budgeted) ||
        !whole_hours(task.hours_worked, sizeof task.hours_worked, &worked))
      continue;
    int16_t remaining = static_cast<int16_t>(budgeted - worked);
    entry->first = day_number(task.start_date);
    entry->last = day_number(task.deadline);
    DayNumber from = entry->first > now ? entry->first : now;
    double available = calendar_available_hours(calendar, calendar_head, from, entry->last, now);
    entry->rate = available > 0.0 ? remaining / available : 99.0;
    return 98;
  }
  return 0;
}
