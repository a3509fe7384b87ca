// A folder that is listed but cannot be opened (another copy holds it, or
// it is damaged) is skipped and counted; the walk goes on with the next. A
// folder or record that cannot be read is noted, so that the report can say
// it is incomplete.
// Taking a folder's transfer file in commits whole or not at all and leaves
// the folder written back, so closing a walked folder has nothing to write.
#include "reports/folder_walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "people/calendar.h"
#include "platform/ascii.h"
#include "platform/file_io.h"
#include "reports/folder_snapshot.h"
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
  walk->read_failed = 0;
  walk->no_start_date = 0;
  walk->scanned.clear();
  walk->scan_done.clear();
  walk->sheets.clear();
  walk->sheets_read = false;
  task_folder_init(&walk->folder);
}

// Opens the folder at list position `position` as the walk's folder. A
// folder another copy holds, or a planted link, is passed over; any other
// that cannot be opened leaves the report incomplete. (A read that fails
// inside the open can leave the reason of an earlier failed open behind, so
// "missing" is no proof that the folder is gone.)
static bool open_at(FolderWalk *walk, size_t position) {
  if (task_folder_open(&walk->folder, walk->directory.c_str(), walk->names[position].c_str()) == 0) return true;
  int failure = walk->folder.open_failure;
  if (failure != OPEN_FAILED_HELD && failure != OPEN_FAILED_LINK) walk->read_failed = 1;
  ++walk->skipped;
  return false;
}

// Opens the folder at the walk position, or the next that opens. With
// `take_in`, tasks waiting for it in its NAME.CPY arrive first, as when the
// user opens it (a transfer file that cannot be taken in stays for later).
static bool open_from_position(FolderWalk *walk, bool take_in) {
  for (; walk->position < walk->names.size(); ++walk->position) {
    if (!open_at(walk, walk->position)) continue;
    if (take_in) {
      TransferOutcome outcome{};
      take_in_transfers(&walk->folder, walk->directory.c_str(), nullptr, nullptr, &outcome);
    }
    return true;
  }
  return false;
}

static bool advance(FolderWalk *walk, bool take_in) {
  task_folder_close(&walk->folder);
  ++walk->position;
  return open_from_position(walk, take_in);
}

// Every listed folder has been read for the allocation scan.
static bool all_scanned(const FolderWalk *walk) {
  return walk->scan_done.size() == walk->names.size() &&
         std::all_of(walk->scan_done.begin(), walk->scan_done.end(), [](bool done) { return done; });
}

bool start_folder_walk(FolderWalk *walk) {
  task_folder_close(&walk->folder);
  walk->position = 0;
  walk->missing_years.clear();
  walk->hours.calendar = nullptr;
  walk->scan_index = 0;
  if (walk->sheets_read || (!walk->names.empty() && all_scanned(walk))) return true;
  return open_from_position(walk, true);
}

void end_folder_walk(FolderWalk *walk) {
  task_folder_close(&walk->folder);
  walk->names.clear();
  walk->position = 0;
}

static bool walk_open(const FolderWalk *walk) { return walk->folder.file != nullptr; }

// Reads every folder from the walk position on once for the whole report:
// its open tasks' timesheet lines in the Deadline order, with their
// assignees. A task that cannot be read ends its folder's list and marks
// the report's output.
static void read_timesheet_folders(Report *report, FolderWalk *walk) {
  walk->sheets_read = true;
  for (; walk_open(walk); advance(walk, true)) {
    TimesheetFolder sheet;
    sheet.name = walk->folder.name;
    TaskRecord header;
    int record = 0;
    if (read_task(&walk->folder, 0, &header) >= 0) record = header.next_link[SORT_DEADLINE];
    else report_read_failed(report->out);
    FolderSnapshot snapshot;
    if (record > 0) take_folder_snapshot(&walk->folder, &snapshot);
    size_t steps = snapshot.records.size();
    while (record > 0 && steps-- > 0) {
      const TaskRecord *task = snapshot_task(&snapshot, record);
      if (!task) {
        report_read_failed(report->out);
        break;
      }
      if (!is_valid_date(task->date_completed)) {
        TimesheetLine line;
        line.assigned = person_key(task->assigned_to, sizeof task->assigned_to - 1);
        format_timesheet_line(report, task, line.text);
        sheet.lines.push_back(line);
      }
      record = task->next_link[SORT_DEADLINE];
    }
    walk->sheets.push_back(std::move(sheet));
  }
}

int print_timesheet(Report *report, FolderWalk *walk) {
  if (!walk->sheets_read) read_timesheet_folders(report, walk);
  PersonKey person = person_key(report->person, sizeof report->person - 1);
  int count = 0;
  for (const TimesheetFolder &sheet : walk->sheets) {
    if (report->cancelled) break;
    start_timesheet_section(report, sheet.name.c_str());
    for (const TimesheetLine &line : sheet.lines) {
      if (report->cancelled) break;
      if (!(line.assigned == person)) continue;
      print_report_line(report, line.text, 0);
      ++count;
    }
  }
  if (count) print_timesheet_totals(report);
  int cancelled = report->cancelled;
  start_report_pages(report);
  if (count) form_feed(report);
  return cancelled ? REPORT_CANCELLED : 0;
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

// The full year of a day number, as the calendar counts it.
static int full_year_of(FolderWalk *walk, DayNumber day) {
  int year = day_parts(&walk->days, day).year;
  return year <= 90 ? 2000 + year : 1900 + year;
}

// Notes each year of the days first..last that the person's calendar chain
// does not hold (a person without a chain holds none); true when there was
// one.
static bool note_missing_years(FolderWalk *walk, DayNumber first, DayNumber last) {
  if (first > last || first == INVALID_DAY || last == INVALID_DAY) return false;
  bool missing = false;
  for (int year = full_year_of(walk, first); year <= full_year_of(walk, last); ++year) {
    bool noted = std::find(walk->missing_years.begin(), walk->missing_years.end(), year) != walk->missing_years.end();
    if (!noted) {
      if (person_has_year(&walk->hours, year)) continue;
      walk->missing_years.push_back(year);
    }
    missing = true;
  }
  return missing;
}

// Reads the folder at `position` once for the whole report: its open tasks
// that the allocation can place, and those it cannot for want of a start
// date, in record order. A folder that cannot be opened is remembered as
// such (and counted as the walk counts it).
static const std::vector<AllocationTask> &scanned_folder(FolderWalk *walk, size_t position) {
  if (walk->scanned.size() < walk->names.size()) {
    walk->scanned.resize(walk->names.size());
    walk->scan_done.resize(walk->names.size(), false);
  }
  std::vector<AllocationTask> &tasks = walk->scanned[position];
  if (walk->scan_done[position]) return tasks;
  walk->scan_done[position] = true;
  if (!open_at(walk, position)) return tasks;
  FolderSnapshot snapshot;
  take_folder_snapshot(&walk->folder, &snapshot);
  for (size_t record = 1; record < snapshot.records.size(); ++record) {
    const TaskRecord &task = snapshot.records[record];
    int flag = snapshot.flags[record];
    if (flag < 0) walk->read_failed = 1;
    if (flag < 0 || !(flag & RECORD_IN_USE) || is_valid_date(task.date_completed)) continue;
    AllocationTask entry{};
    entry.assigned = person_key(task.assigned_to, sizeof task.assigned_to);
    entry.no_start_date = !is_valid_date(task.start_date);
    if (!entry.no_start_date) {
      if (!is_valid_date(task.deadline)) continue;
      long budgeted, worked;
      if (!whole_hours(task.hours_budgeted, sizeof task.hours_budgeted, &budgeted) ||
          !whole_hours(task.hours_worked, sizeof task.hours_worked, &worked))
        continue;
      entry.remaining = static_cast<int16_t>(budgeted - worked);
      entry.first = day_number(task.start_date);
      entry.last = day_number(task.deadline);
    }
    tasks.push_back(entry);
  }
  return tasks;
}

// The interval of `task`, an open task of the person with a start date.
static void found_allocation(FolderWalk *walk, const AllocationTask &task, DayNumber now, AllocationInterval *entry) {
  entry->first = task.first;
  entry->last = task.last;
  DayNumber from = entry->first > now ? entry->first : now;
  double available = person_available_hours(&walk->hours, &walk->days, from, entry->last);
  entry->rate = available > 0.0 ? task.remaining / available : 99.0;
  entry->hours_unknown = note_missing_years(walk, from, entry->last);
}

int next_allocation(FolderWalk *walk, const CalendarFile *calendar, const char *person, int calendar_head,
                    const char *today, AllocationInterval *entry, int (*escape_pressed)()) {
  PersonKey wanted = person_key(person, 12);
  if (walk->hours.calendar != calendar || walk->hours.head != calendar_head)
    start_person_calendar(&walk->hours, calendar, calendar_head);
  DayNumber now = day_number(today);
  // Esc is looked for once a call and once a folder, not on each task passed
  // over: a folder's tasks are compared in no time.
  while (walk->position < walk->names.size()) {
    if (escape_pressed && escape_pressed()) return REPORT_CANCELLED;
    const std::vector<AllocationTask> &tasks = scanned_folder(walk, walk->position);
    while (walk->scan_index < tasks.size()) {
      const AllocationTask &task = tasks[walk->scan_index++];
      if (!(task.assigned == wanted)) continue;
      if (task.no_start_date) {
        ++walk->no_start_date;
        continue;
      }
      found_allocation(walk, task, now, entry);
      return REPORT_ENTRY_FOUND;
    }
    ++walk->position;
    walk->scan_index = 0;
  }
  return 0;
}
