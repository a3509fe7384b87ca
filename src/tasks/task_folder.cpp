// The open task folder: one record file whose record 0 carries the heads of
// seven sorted, doubly linked lists (one per sort order) and the defaults for
// new tasks. Every live task is in all seven lists at all times.
#include "tasks/task_folder.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/dates.h"
#include "store/file_names.h"
#include "store/text_helpers.h"

RecordFile *open_folder_file = nullptr;
char folder_name[9];
char folder_display_name[20];
FolderHeader folder_header;
TaskRecord current_task;
TaskRecord edit_task;
int current_record = 0;
char today[7];
char systems_prompt[40];
int folder_open_failure = OPEN_FAILED_NONE;

void (*folder_title_hook)(const char *name) = nullptr;
int task_colour_mode = 1;
void (*task_attribute_hook)(int attribute) = nullptr;

// Offsets of the NUL that ends each text field of a header record.
static const int HEADER_TERMINATORS[] = {13, 15, 22, 30, 32, 45, 62, 112, 120, 128, 135, 142, 149};

void init_header_record(TaskRecord *task) {
  unsigned char *bytes = reinterpret_cast<unsigned char *>(task);
  memset(bytes, 0, sizeof *task);
  memset(bytes + 1, ' ', 150);
  for (int offset : HEADER_TERMINATORS) bytes[offset] = '\0';
}

// Set when the last open found a file without a header record in use (no
// whole page, or record 0 free): a damaged folder, refused like an unreadable
// one so that nothing runs on a folder without its list heads.
static bool opened_damaged = false;

static RecordFile *open_folder_named(const char *name, FolderHeader *header) {
  opened_damaged = false;
  RecordFile *file = record_file_open(data_directory, name, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                      FOLDER_HEADER_SIZE, header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  if (!file) return nullptr;
  TaskRecord record;
  int flag = record_file_read(file, 0, &record);
  if (flag < 0 || !(flag & RECORD_IN_USE)) {
    record_file_close(file);
    opened_damaged = true;
    return nullptr;
  }
  return file;
}

// Why the last open failed; a damaged file, or an open that failed without a
// file error (memory), counts as "other".
static int last_open_failure() {
  if (opened_damaged) return OPEN_FAILED_OTHER;
  int failure = file_last_failure();
  return failure == OPEN_FAILED_NONE ? OPEN_FAILED_OTHER : failure;
}

static void set_folder_name(const char *name) {
  snprintf(folder_name, sizeof folder_name, "%s", name);
  for (char *p = folder_name; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  snprintf(folder_display_name, sizeof folder_display_name, "%s", folder_name);
}

int create_task_folder_file(const char *name, const char *folder_code) {
  FolderHeader header;
  memset(&header, 0, sizeof header);
  memcpy(header.folder_code, folder_code, 3);
  header.folder_code[3] = '\0';
  RecordFile *file = record_file_create(data_directory, name, FOLDER_EXTENSION, TASK_BODY_SIZE, FOLDER_HEADER_SIZE,
                                        &header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  if (!file) return -1;
  TaskRecord record;
  init_header_record(&record);
  bool ok = record_file_allocate(file) == 0 && record_file_write(file, 0, &record, KEEP_FLAG) != -1;
  if (record_file_close(file) != 0) ok = false;
  // A folder this call made but could not complete (no header record) is
  // removed again, so the name stays free instead of naming a damaged folder.
  if (!ok) delete_data_file(data_directory, name, FOLDER_EXTENSION);
  return ok ? 0 : -1;
}

int open_default_folder(const char *name) {
  snprintf(systems_prompt, sizeof systems_prompt, "%-16s: [_______________]", systems_label);
  load_configuration();
  ClockDate date = clock_today();
  stored_date_of(date.year, date.month, date.day, today);

  set_folder_name(name);
  folder_open_failure = OPEN_FAILED_NONE;
  open_folder_file = open_folder_named(folder_name, &folder_header);
  if (!open_folder_file) {
    int failure = last_open_failure();
    // A folder that exists but cannot be opened (another copy holds it) is
    // never created afresh over the existing one.
    if (failure != OPEN_FAILED_MISSING) {
      folder_open_failure = failure;
      return -1;
    }
    const char *code = take_folder_code();
    if (create_task_folder_file(folder_name, code) != 0) {
      folder_open_failure = last_open_failure();
      return -1;
    }
    open_folder_file = open_folder_named(folder_name, &folder_header);
    if (!open_folder_file) {
      folder_open_failure = last_open_failure();
      return -1;
    }
    init_header_record(&current_task);
    current_record = 0;
  }
  if (folder_title_hook) folder_title_hook(folder_name);
  return 0;
}

int open_task_folder() {
  if (open_folder_file) close_task_folder();
  folder_open_failure = OPEN_FAILED_NONE;
  open_folder_file = open_folder_named(folder_name, &folder_header);
  if (!open_folder_file) {
    folder_open_failure = last_open_failure();
    return -1;
  }
  return 0;
}

int close_task_folder() {
  if (!open_folder_file) return 0;
  int rc = record_file_close(open_folder_file);
  open_folder_file = nullptr;
  return rc;
}

int flush_task_folder() {
  if (!open_folder_file) return 0;
  return record_file_flush(open_folder_file);
}

int read_task(int record, TaskRecord *task) {
  if (!open_folder_file || record < 0 || record > 0xFFFF) return -1;
  int flag = record_file_read(open_folder_file, static_cast<uint16_t>(record), task);
  if (flag != -1) current_record = record;
  return flag;
}

int write_task(int record, const TaskRecord *task) {
  if (!open_folder_file || record < 0 || record > 0xFFFF) return -1;
  return record_file_write(open_folder_file, static_cast<uint16_t>(record), task, KEEP_FLAG);
}

// Text fields compare upper-cased, byte by byte, within their width.
static int compare_text(const char *a, const char *b, int width) {
  for (int i = 0; i < width; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == '\0') return 0;
  }
  return 0;
}

// Dates compare by day number, unsigned: an invalid date (0xFFFF) sorts last.
static int compare_date(const char *a, const char *b) {
  DayNumber da = day_number(a);
  DayNumber db = day_number(b);
  return da == db ? 0 : (da < db ? -1 : 1);
}

#define TEXT_FIELD(field) compare_text(a->field, b->field, sizeof a->field)

static int compare_tasks(const TaskRecord *a, const TaskRecord *b, int order) {
  int c = 0;
  switch (order) {
    case SORT_PRIORITY:
      c = TEXT_FIELD(priority);
      if (c == 0) c = compare_date(a->deadline, b->deadline);
      break;
    case SORT_NAME:
      c = TEXT_FIELD(assigned_to);
      if (c == 0) c = TEXT_FIELD(priority);
      if (c == 0) c = compare_date(a->deadline, b->deadline);
      break;
    case SORT_TASK:
      c = a->task_number == b->task_number ? 0 : (a->task_number < b->task_number ? -1 : 1);
      break;
    case SORT_DATE: c = compare_date(a->date_reported, b->date_reported); break;
    case SORT_DEADLINE: c = compare_date(a->deadline, b->deadline); break;
    case SORT_SYSTEMS: c = TEXT_FIELD(systems_affected); break;
    case SORT_START: c = compare_date(a->start_date, b->start_date); break;
  }
  return c;
}

int task_sorts_after(const TaskRecord *a, const TaskRecord *b, int order) {
  return compare_tasks(a, b, order) > 0 ? 1 : 0;
}

// A link that may be followed: a record number inside the file. Record 0 is
// the header record and ends a list like a negative link.
static bool followable(int link) {
  return link > 0 && open_folder_file && static_cast<uint32_t>(link) < record_file_slot_count(open_folder_file);
}

// Steps 1 to 5 of inserting the task of record r into list k: walk from the
// head while the task sorts after the one read, then link it in before the
// first task it does not sort after (so a task goes before equal ones), or
// append it. The walk is bounded by the file's slot count so damaged links
// cannot make it loop.
static void link_into_list(TaskRecord *task, int k, int r) {
  TaskRecord b;
  if (read_task(0, &b) == -1) return;
  int first = b.next_link[k];
  if (!followable(first) || read_task(first, &b) == -1) {
    // Empty list (a head that leads nowhere counts as empty).
    TaskRecord header;
    if (read_task(0, &header) == -1) return;
    header.next_link[k] = static_cast<int16_t>(r);
    write_task(0, &header);
    task->next_link[k] = 0;
    task->prev_link[k] = 0;
    return;
  }
  int b_record = first;
  uint32_t steps = record_file_slot_count(open_folder_file);
  while (followable(b.next_link[k]) && task_sorts_after(task, &b, k) && steps-- > 0) {
    int next = b.next_link[k];
    TaskRecord successor;
    if (read_task(next, &successor) == -1) break;
    b = successor;
    b_record = next;
  }
  if (!followable(b.next_link[k]) && task_sorts_after(task, &b, k)) {
    b.next_link[k] = static_cast<int16_t>(r);
    task->prev_link[k] = static_cast<int16_t>(b_record);
    task->next_link[k] = 0;
    write_task(b_record, &b);
    return;
  }
  task->prev_link[k] = b.prev_link[k];
  task->next_link[k] = static_cast<int16_t>(b_record);
  b.prev_link[k] = static_cast<int16_t>(r);
  write_task(b_record, &b);
  int before = task->prev_link[k];
  TaskRecord predecessor;
  if (before >= 0 && read_task(before, &predecessor) != -1) {
    predecessor.next_link[k] = static_cast<int16_t>(r);
    write_task(before, &predecessor);
  }
}

void task_link(TaskRecord *task, int order) {
  int r = current_record;
  link_into_list(task, order, r);
  current_record = r;
  write_task(r, task);
}

void task_link_all(TaskRecord *task) {
  int r = current_record;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) link_into_list(task, k, r);
  current_record = r;
  write_task(r, task);
}

// Joins the task's predecessor and successor in list k and marks the task's
// links for k as left (-1).
static void unlink_from_list(TaskRecord *task, int k) {
  int before = task->prev_link[k];
  int after = task->next_link[k];
  TaskRecord neighbour;
  if (before >= 0 && read_task(before, &neighbour) != -1) {
    neighbour.next_link[k] = static_cast<int16_t>(after);
    write_task(before, &neighbour);
  }
  if (after != 0 && followable(after) && read_task(after, &neighbour) != -1) {
    neighbour.prev_link[k] = static_cast<int16_t>(before);
    write_task(after, &neighbour);
  }
  task->next_link[k] = -1;
  task->prev_link[k] = -1;
}

void task_unlink(TaskRecord *task, int order) {
  int r = current_record;
  unlink_from_list(task, order);
  current_record = r;
  write_task(r, task);
}

void task_unlink_all(TaskRecord *task) {
  int r = current_record;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) unlink_from_list(task, k);
  current_record = r;
  write_task(r, task);
}

enum TaskState { STATE_CLOSED, STATE_LATE, STATE_PENDING, STATE_OPEN };

static TaskState task_state(const TaskRecord *task) {
  if (is_valid_date(task->date_completed)) return STATE_CLOSED;
  DayNumber now = day_number(today);
  if (is_valid_date(task->deadline) && day_number(task->deadline) < now) return STATE_LATE;
  if (is_valid_date(task->start_date) && static_cast<int>(now) - static_cast<int>(day_number(task->start_date)) < 0)
    return STATE_PENDING;
  return STATE_OPEN;
}

static void set_attribute(int attribute) {
  if (task_attribute_hook) task_attribute_hook(attribute);
}

const char *task_status(const TaskRecord *task, int highlighted) {
  static char status[8];
  static const char *const TEXTS[] = {"CLOSED ", "LATE !!", "PENDING", "OPEN   "};
  TaskState state = task_state(task);
  if (state == STATE_LATE) set_attribute(task_colour_mode ? 0xDC : (highlighted ? 0xF0 : 0x8F));
  memcpy(status, TEXTS[state], sizeof status);
  return status;
}

const char *status_marker(const TaskRecord *task, int highlighted) {
  static char marker[4];
  static const char *const MARKERS[] = {" C ", " ! ", " P ", " O "};
  TaskState state = task_state(task);
  if (state == STATE_LATE) {
    if (task_colour_mode) set_attribute(highlighted ? 0xDC : 0x9C);
    else set_attribute(highlighted ? 0xF0 : 0x8F);
  }
  memcpy(marker, MARKERS[state], sizeof marker);
  return marker;
}

const char *task_memo_name(const TaskRecord *task) {
  return memo_file_name(folder_header.folder_code, task->task_number);
}
