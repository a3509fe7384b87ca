// trials_folder: makes and reads back task folders for the trial scripts,
// with the program's own folder functions.
//
//   trials_folder make DIR NAME COUNT [memos] [tagged]
//                                       a new folder NAME.TSK in DIR holding
//                                       COUNT tasks numbered from 1, 0.00
//                                       hours each, described "trial task N"; with
//                                       "memos" each has a memo "memo of
//                                       trial task N", with "tagged" each is
//                                       tagged; code=XYZ gives the folder
//                                       code (default TRL), first=N numbers
//                                       the tasks from N on (default 1)
//   trials_folder dump DIR NAME         one line "number hours" per live task,
//                                       in record order (read only); bytes
//                                       of the hours other than printable
//                                       ASCII are shown as \xNN
//   trials_folder list DIR NAME         one line "number<TAB>description<TAB>
//                                       memo<TAB>hours" per live task (read
//                                       only);
//                                       memo is "-" (none), "ok" (its file
//                                       names the task's description) or
//                                       "lost" (marked, but the file is
//                                       missing or holds another text)
//   trials_folder calendar DIR FROM TO PEOPLE
//                                       replaces CALENDAR.DB of DIR (no
//                                       program may hold it) by a company
//                                       calendar of the years FROM to TO
//                                       and adds PEOPLE people to RES.DB,
//                                       each with a calendar of those years;
//                                       day 10 of January of each year holds
//                                       the year's last two digits, so that
//                                       every year can be told apart
//   trials_folder years DIR             one line per calendar chain: "company"
//                                       or the person's name, a tab, and the
//                                       chain's years in order, each with "!"
//                                       after it when its marked day does not
//                                       name it (read only)
//
// Exit status 0, 1 on a failure (said on standard error), 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "people/calendar.h"
#include "people/resources.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"

namespace {

void set_field(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  size_t length = strlen(text);
  memcpy(field, text, length < size - 1 ? length : size - 1);
  field[size - 1] = '\0';
}

std::string memo_text(const char *description) { return std::string("memo of ") + description + "\r\n"; }

// The text of a task's memo file, or "" when it cannot be read.
std::string read_memo(const char *directory, const TaskFolder *folder, const TaskRecord *task) {
  int fd = open_data_file(directory, task_memo_name(folder, task), MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return "";
  std::string text;
  char buffer[512];
  long got;
  while ((got = file_read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  file_close(fd);
  return got < 0 ? "" : text;
}

// A memo names its task when it holds "memo of DESCRIPTION", whatever line
// ends or blanks follow (a round trip through the open formats may change
// them).
bool same_memo(std::string text, const std::string &description) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text == "memo of " + description;
}

std::string description_of(const TaskRecord *task) {
  std::string text(task->description, strnlen(task->description, sizeof task->description));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int make_folder(const char *directory, const char *name, long count, bool memos, bool tagged, const char *code,
                long first) {
  if (task_folder_create(directory, name, code) != 0) {
    fprintf(stderr, "trials_folder: cannot create %s.TSK\n", name);
    return 1;
  }
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, directory, name) != 0) {
    fprintf(stderr, "trials_folder: cannot open %s.TSK\n", name);
    return 1;
  }
  bool ok = true;
  for (long i = first; ok && i < first + count; ++i) {
    TaskRecord task;
    init_header_record(&task);
    char text[32];
    snprintf(text, sizeof text, "TRIAL%ld", i % 7);
    set_field(task.assigned_to, sizeof task.assigned_to, text);
    set_field(task.recorded_by, sizeof task.recorded_by, "TRIALS");
    memcpy(task.date_reported, "010226", sizeof task.date_reported);  // MMDDYY: the form needs a date
    set_field(task.priority, sizeof task.priority, i % 3 == 0 ? "1" : "2");
    snprintf(text, sizeof text, "trial task %ld", i);
    set_field(task.description, sizeof task.description, text);
    if (tagged) task.flags = static_cast<unsigned char>(task.flags | TASK_TAGGED);
    set_field(task.hours_budgeted, sizeof task.hours_budgeted, "  10.00");
    set_field(task.hours_worked, sizeof task.hours_worked, "   0.00");
    task.task_number = static_cast<uint32_t>(i);
    if (memos) {
      std::string memo = memo_text(text);
      if (file_write_new(directory, (std::string(task_memo_name(&folder, &task)) + "." + MEMO_EXTENSION).c_str(),
                         memo.data(), static_cast<long>(memo.size())) != 0) {
        ok = false;
        break;
      }
      task.memo_mark = '+';
    }
    int record = record_file_allocate(folder.file);
    if (record <= 0) {
      ok = false;
      break;
    }
    folder.current_record = record;
    if (task_link_all(&folder, record, &task) != 0) ok = false;
    folder.header.task_count = static_cast<int16_t>(folder.header.task_count + 1);
  }
  if (task_folder_write_header(&folder) != 0) ok = false;
  if (task_folder_close(&folder) != 0) ok = false;
  if (!ok) fprintf(stderr, "trials_folder: writing %s.TSK failed\n", name);
  return ok ? 0 : 1;
}

// One line for a live task, as `list` prints it.
void print_listed(const char *directory, const TaskFolder *folder, const TaskRecord *task) {
  std::string description = description_of(task);
  const char *memo = "-";
  if (task->memo_mark != ' ' && task->memo_mark != '\0')
    memo = same_memo(read_memo(directory, folder, task), description) ? "ok" : "lost";
  uint32_t number = task->task_number;
  std::string hours(task->hours_worked, strnlen(task->hours_worked, sizeof task->hours_worked));
  printf("%u\t%s\t%s\t%s\n", number, description.c_str(), memo, hours.c_str());
}

// One line for a live task, as `dump` prints it. Damaged hours may hold any
// byte: all but printable ASCII are shown as \xNN, so that each task stays
// one line.
void print_dumped(const char *, const TaskFolder *, const TaskRecord *task) {
  std::string hours;
  for (size_t i = 0; i + 1 < sizeof task->hours_worked && task->hours_worked[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(task->hours_worked[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      hours += static_cast<char>(c);
      continue;
    }
    char escaped[8];
    snprintf(escaped, sizeof escaped, "\\x%02X", c);
    hours += escaped;
  }
  uint32_t number = task->task_number;
  printf("%u %s\n", number, hours.c_str());
}

// Prints every live task of the folder in record order, read only. 0, or 1
// when the folder or a record cannot be read.
int print_folder(const char *directory, const char *name,
                 void (*print)(const char *, const TaskFolder *, const TaskRecord *)) {
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open_read_only(&folder, directory, name) != 0) {
    fprintf(stderr, "trials_folder: cannot open %s.TSK\n", name);
    return 1;
  }
  int result = 0;
  uint32_t slots = record_file_slot_count(folder.file);
  for (uint32_t record = 1; record < slots && record <= UINT16_MAX; ++record) {
    TaskRecord task;
    int flag = read_task(&folder, static_cast<int>(record), &task);
    if (flag == -1) {
      fprintf(stderr, "trials_folder: record %u cannot be read\n", record);
      result = 1;
      continue;
    }
    if (flag & RECORD_IN_USE) print(directory, &folder, &task);
  }
  task_folder_close(&folder);
  return result;
}

// The day of each year that says which year it is (10 January).
constexpr int MARKED_DAY = 9;

int company_closed_on_weekends() { return 0; }

// Adds the years `from`..`to` after the chain's head year (already `from`),
// marking each. 0 or -1.
int extend_chain(CalendarFile *calendar, int head, int from, int to) {
  CalendarYear held;
  int held_record = head;
  if (calendar_read_year(calendar, head, &held) != 0) return -1;
  held.days[MARKED_DAY] = static_cast<unsigned char>(from % 100);
  for (int year = from + 1; year <= to; ++year) {
    int record = record_file_allocate(calendar->file);
    if (record <= 0 || record > MAX_LINKED_RECORD) return -1;
    CalendarYear fresh;
    new_company_year(&fresh, year, 0);
    fresh.days[MARKED_DAY] = static_cast<unsigned char>(year % 100);
    fresh.previous = static_cast<int16_t>(held_record);
    fresh.next = 0;
    held.next = static_cast<int16_t>(record);
    if (record_file_write(calendar->file, static_cast<uint16_t>(held_record), &held, RECORD_IN_USE) < 0) return -1;
    held = fresh;
    held_record = record;
  }
  return record_file_write(calendar->file, static_cast<uint16_t>(held_record), &held, RECORD_IN_USE) < 0 ? -1 : 0;
}

int make_calendar(const char *directory, int from, int to, int people) {
  if (delete_data_file(directory, CALENDAR_NAME, CALENDAR_EXTENSION) != 0 &&
      file_last_failure() != OPEN_FAILED_MISSING) {
    fprintf(stderr, "trials_folder: cannot remove CALENDAR.DB\n");
    return 1;
  }
  CalendarFile calendar;
  ResourceDatabase resources;
  if (calendar_open(&calendar, directory, from, company_closed_on_weekends) != CALENDAR_OPENED ||
      resource_open(&resources, directory) != nullptr) {
    fprintf(stderr, "trials_folder: cannot open CALENDAR.DB and RES.DB\n");
    return 1;
  }
  bool ok = extend_chain(&calendar, COMPANY_HEAD, from, to) == 0;
  for (int i = 1; ok && i <= people; ++i) {
    int head = calendar_new_chain(&calendar, from);
    int record = record_file_allocate(resources.file);
    ok = head > 0 && record > 0 && extend_chain(&calendar, head, from, to) == 0;
    if (!ok) break;
    ResourceRecord person;
    init_resource_head(&person);
    char name[16];
    snprintf(name, sizeof name, "TRIAL%d", i);
    set_field(person.name, RESOURCE_NAME_WIDTH + 1, name);
    snprintf(person.department, sizeof person.department, "TRIALS");
    person.calendar_head = static_cast<int16_t>(head);
    person.serial = record;
    ok = record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE) >= 0 &&
         resource_insert(&resources, record, &person) == 0;
  }
  if (calendar_close(&calendar) != 0 || resource_close(&resources) != 0) ok = false;
  if (!ok) fprintf(stderr, "trials_folder: writing CALENDAR.DB or RES.DB failed\n");
  return ok ? 0 : 1;
}

// The years of the chain from `head`, as `years` prints them.
std::string chain_years(const CalendarFile *calendar, int head) {
  std::string line;
  uint32_t limit = record_file_slot_count(calendar->file);
  CalendarYear year;
  for (uint32_t steps = 0; head > 0 || steps == 0; ++steps) {
    if (!line.empty()) line += " ";
    if (steps > limit || calendar_read_year(calendar, head, &year) != 0) return line + "damaged";
    line += std::to_string(year.year);
    if (year.days[MARKED_DAY] != year.year % 100) line += "!";
    head = static_cast<uint16_t>(year.next);
  }
  return line;
}

int print_years(const char *directory) {
  CalendarFile calendar;
  calendar.file = record_file_open_read_only(directory, CALENDAR_NAME, CALENDAR_EXTENSION, CALENDAR_BODY_SIZE,
                                             CALENDAR_HEADER_SIZE, nullptr, CALENDAR_RECORDS_PER_PAGE,
                                             CALENDAR_CACHE_PAGES);
  ResourceDatabase resources;
  if (!calendar.file || resource_open(&resources, directory) != nullptr) {
    fprintf(stderr, "trials_folder: cannot open CALENDAR.DB and RES.DB\n");
    return 1;
  }
  printf("company\t%s\n", chain_years(&calendar, COMPANY_HEAD).c_str());
  ResourceWalk walk;
  ResourceRecord person;
  for (int record = resource_walk_first(&resources, &walk, &person); record != 0;
       record = resource_walk_next(&walk, &person)) {
    std::string name(person.name, strnlen(person.name, sizeof person.name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (person.calendar_head > 0) printf("%s\t%s\n", name.c_str(), chain_years(&calendar, person.calendar_head).c_str());
  }
  calendar_close(&calendar);
  resource_close(&resources);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 5 && argc <= 9 && strcmp(argv[1], "make") == 0) {
    char *end = nullptr;
    long count = strtol(argv[4], &end, 10);
    bool memos = false, tagged = false, known = true;
    const char *code = "TRL";
    long first = 1;
    for (int i = 5; i < argc; ++i) {
      if (strcmp(argv[i], "memos") == 0) memos = true;
      else if (strcmp(argv[i], "tagged") == 0) tagged = true;
      else if (strncmp(argv[i], "code=", 5) == 0 && strlen(argv[i]) == 8) code = argv[i] + 5;
      else if (strncmp(argv[i], "first=", 6) == 0) first = strtol(argv[i] + 6, nullptr, 10);
      else known = false;
    }
    if (known && *end == '\0' && count >= 0 && count <= 30000 && first > 0 && first < 100000000)
      return make_folder(argv[2], argv[3], count, memos, tagged, code, first);
  } else if (argc == 4 && strcmp(argv[1], "dump") == 0) {
    return print_folder(argv[2], argv[3], print_dumped);
  } else if (argc == 4 && strcmp(argv[1], "list") == 0) {
    return print_folder(argv[2], argv[3], print_listed);
  } else if (argc == 6 && strcmp(argv[1], "calendar") == 0) {
    int from = atoi(argv[3]), to = atoi(argv[4]), people = atoi(argv[5]);
    if (from >= 1980 && from <= to && to < 2100 && people >= 0 && people <= 1000)
      return make_calendar(argv[2], from, to, people);
  } else if (argc == 3 && strcmp(argv[1], "years") == 0) {
    return print_years(argv[2]);
  }
  fprintf(stderr,
          "usage: trials_folder make DIR NAME COUNT [memos] [tagged] [code=XYZ] [first=N] | trials_folder dump|list "
          "DIR NAME | trials_folder calendar DIR FROM TO PEOPLE | trials_folder years DIR\n");
  return 2;
}
