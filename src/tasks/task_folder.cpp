// A task folder: one record file whose record 0 carries the heads of
// seven sorted, doubly linked lists (one per sort order) and the defaults for
// new tasks. Every live task is in all seven lists at all times.
#include "tasks/task_folder.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/dates.h"
#include "store/file_names.h"
#include "tasks/move_intent.h"
#include "tasks/sort_index.h"
#include "tasks/stale_scratch.h"
#include "tasks/task_change_record.h"
#include "tasks/take_in_record.h"

// Offsets of the NUL that ends each text field of a header record.
static const int HEADER_TERMINATORS[] = {13, 15, 22, 30, 32, 45, 62, 112, 120, 128, 135, 142, 149};

void init_header_record(TaskRecord *task) {
  unsigned char *bytes = reinterpret_cast<unsigned char *>(task);
  memset(bytes, 0, sizeof *task);
  memset(bytes + 1, ' ', 150);
  for (int offset : HEADER_TERMINATORS) bytes[offset] = '\0';
}

void task_folder_init(TaskFolder *folder) {
  memset(folder, 0, sizeof *folder);
  folder->file = nullptr;
  folder->open_failure = OPEN_FAILED_NONE;
  folder->index = nullptr;
}

void task_folder_set_name(TaskFolder *folder, const char *name) {
  snprintf(folder->name, sizeof folder->name, "%.8s", name);
  upper_ascii(folder->name);
  snprintf(folder->display_name, sizeof folder->display_name, "%s", folder->name);
}

// Why an open failed: a damaged file, or an open that failed without a file
// error (memory), counts as "other".
static int open_failure_now() {
  int failure = file_last_failure();
  return failure == OPEN_FAILED_NONE ? OPEN_FAILED_OTHER : failure;
}

// Opens the handle's file. A file without its header record in use (no
// whole page, or record 0 free) is a damaged folder, refused like an
// unreadable one so that nothing runs on a folder without its list heads.
static int open_folder_file_of(TaskFolder *folder, const char *directory, bool read_only) {
  folder->open_failure = OPEN_FAILED_NONE;
  RecordFile *file =
      read_only ? record_file_open_read_only(directory, folder->name, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                             FOLDER_HEADER_SIZE, &folder->header, TASK_RECORDS_PER_PAGE,
                                             TASK_CACHE_PAGES)
                : record_file_open(directory, folder->name, FOLDER_EXTENSION, TASK_BODY_SIZE, FOLDER_HEADER_SIZE,
                                   &folder->header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  if (!file) {
    folder->open_failure = open_failure_now();
    return -1;
  }
  TaskRecord record;
  int flag = record_file_read(file, 0, &record);
  if (flag < 0 || !(flag & RECORD_IN_USE)) {
    record_file_close(file);
    folder->open_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  folder->file = file;
  return 0;
}

static int open_named(TaskFolder *folder, const char *directory, const char *name, bool read_only) {
  task_folder_close(folder);
  task_folder_set_name(folder, name);
  folder->current_record = 0;
  return open_folder_file_of(folder, directory, read_only);
}

int task_folder_open_plain(TaskFolder *folder, const char *directory, const char *name) {
  return open_named(folder, directory, name, false);
}

// Whoever opens a folder first finishes what a program stopped on it left:
// holding the folder, it knows that no running program is still at it. A
// move or take-in that cannot be settled now stays recorded for the next
// open. Moves go first: one into this folder reads its arrivals from the
// NAME.CPY that a settled take-in removes. A change cut short in place goes
// before both: they work on whole files, it mends the file as it is.
int task_folder_open(TaskFolder *folder, const char *directory, const char *name) {
  if (open_named(folder, directory, name, false) != 0) return -1;
  remove_stale_scratch(directory, folder->name);
  remove_stale_memo_scratch(directory, folder->header.folder_code);
  settle_task_change(folder, directory);
  finish_pending_moves(folder, directory);
  settle_take_in(directory, folder->name, folder->file->fd);
  return 0;
}

int task_folder_reopen(TaskFolder *folder, const char *directory, const char *name, long wait_ms) {
  const long step_ms = 20;
  for (long waited = 0;; waited += step_ms) {
    if (task_folder_open(folder, directory, name) == 0) return 0;
    if (folder->open_failure != OPEN_FAILED_HELD || waited >= wait_ms) return -1;
    clock_delay_ms(step_ms);
  }
}

int task_folder_open_read_only(TaskFolder *folder, const char *directory, const char *name) {
  return open_named(folder, directory, name, true);
}

// Builds the new folder's file under its scratch name: the header, one page
// whose record 0 is the header record in use. 0 or -1.
static int build_folder_file(const char *directory, const char *name, const FolderHeader *source) {
  FolderHeader header = *source;
  RecordFile *file = record_file_create(directory, name, NEW_FOLDER_SCRATCH_EXTENSION, TASK_BODY_SIZE,
                                        FOLDER_HEADER_SIZE, &header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  if (!file) return -1;
  TaskRecord record;
  init_header_record(&record);
  bool ok = record_file_allocate(file) == 0 && record_file_write(file, 0, &record, KEEP_FLAG) != -1;
  // Closing writes back and syncs, so the file is whole on disk before it
  // gets its name.
  if (record_file_close(file) != 0) ok = false;
  return ok ? 0 : -1;
}

int task_folder_create(const char *directory, const char *name, const char *folder_code) {
  int fd = open_data_file(directory, name, FOLDER_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return -1;
  }
  // Only a folder that is truly missing is created: one that is held, or
  // cannot be opened for another reason, is never replaced.
  if (file_last_failure() != OPEN_FAILED_MISSING) return -1;
  FolderHeader header;
  memset(&header, 0, sizeof header);
  memcpy(header.folder_code, folder_code, 3);
  header.folder_code[3] = '\0';
  // A scratch file left by an earlier run that was stopped is not ours to keep.
  delete_data_file(directory, name, NEW_FOLDER_SCRATCH_EXTENSION);
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  data_file_name(scratch, sizeof scratch, name, NEW_FOLDER_SCRATCH_EXTENSION);
  data_file_name(target, sizeof target, name, FOLDER_EXTENSION);
  if (build_folder_file(directory, name, &header) == 0 && file_replace(directory, scratch, target) == 0) return 0;
  delete_data_file(directory, name, NEW_FOLDER_SCRATCH_EXTENSION);
  return -1;
}

int task_folder_open_or_create(TaskFolder *folder, const char *directory, const char *name,
                               int (*take_code)(void *context, char code[4]), void *context) {
  if (task_folder_open(folder, directory, name) == 0) return 0;
  if (folder->open_failure != OPEN_FAILED_MISSING) return -1;
  // The folder is made only once the code it takes is saved as taken.
  char code[4];
  if (take_code(context, code) != 0) {
    folder->open_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  if (task_folder_create(directory, folder->name, code) != 0) {
    folder->open_failure = open_failure_now();
    return -1;
  }
  return open_folder_file_of(folder, directory, false);
}

int task_folder_close(TaskFolder *folder) {
  folder->index = nullptr;
  if (!folder->file) return 0;
  int rc = record_file_close(folder->file);
  folder->file = nullptr;
  return rc;
}

int task_folder_flush(TaskFolder *folder) {
  if (!folder->file) return 0;
  return record_file_flush(folder->file);
}

int task_folder_write_header(TaskFolder *folder) {
  if (!folder->file) return -1;
  return record_file_write_header(folder->file);
}

int read_task(TaskFolder *folder, int record, TaskRecord *task) {
  if (!folder->file || record < 0 || record > 0xFFFF) return -1;
  return record_file_read(folder->file, static_cast<uint16_t>(record), task);
}

int write_task(TaskFolder *folder, int record, const TaskRecord *task) {
  if (!folder->file || record < 0 || record > 0xFFFF) return -1;
  return record_file_write(folder->file, static_cast<uint16_t>(record), task, KEEP_FLAG);
}

// Text fields compare upper-cased, byte by byte, within their width.
static int compare_text(const char *a, const char *b, int width) {
  return compare_ascii_nocase(a, b, static_cast<size_t>(width));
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
static bool followable(const TaskFolder *folder, int link) {
  return link > 0 && folder->file && static_cast<uint32_t>(link) < record_file_slot_count(folder->file);
}

// Inserts the task of record r into list k: walk from the head while the
// task sorts after the one read, then link it in before the first task it
// does not sort after (so a task goes before equal ones), or append it. The
// walk is bounded by the file's slot count so damaged links cannot make it
// loop. The task itself is not written. 0, or -1 when a read of the header
// record or a write failed.
static int link_into_list(TaskFolder *folder, TaskRecord *task, int k, int r) {
  TaskRecord b;
  if (read_task(folder, 0, &b) == -1) return -1;
  int first = b.next_link[k];
  if (!followable(folder, first) || read_task(folder, first, &b) == -1) {
    // Empty list (a head that leads nowhere counts as empty).
    TaskRecord header;
    if (read_task(folder, 0, &header) == -1) return -1;
    header.next_link[k] = static_cast<int16_t>(r);
    task->next_link[k] = 0;
    task->prev_link[k] = 0;
    return write_task(folder, 0, &header) == -1 ? -1 : 0;
  }
  int b_record = first;
  uint32_t steps = record_file_slot_count(folder->file);
  while (followable(folder, b.next_link[k]) && task_sorts_after(task, &b, k) && steps-- > 0) {
    int next = b.next_link[k];
    TaskRecord successor;
    if (read_task(folder, next, &successor) == -1) break;
    b = successor;
    b_record = next;
  }
  if (!followable(folder, b.next_link[k]) && task_sorts_after(task, &b, k)) {
    b.next_link[k] = static_cast<int16_t>(r);
    task->prev_link[k] = static_cast<int16_t>(b_record);
    task->next_link[k] = 0;
    return write_task(folder, b_record, &b) == -1 ? -1 : 0;
  }
  task->prev_link[k] = b.prev_link[k];
  task->next_link[k] = static_cast<int16_t>(b_record);
  b.prev_link[k] = static_cast<int16_t>(r);
  if (write_task(folder, b_record, &b) == -1) return -1;
  int before = task->prev_link[k];
  TaskRecord predecessor;
  if (before >= 0 && read_task(folder, before, &predecessor) != -1) {
    predecessor.next_link[k] = static_cast<int16_t>(r);
    if (write_task(folder, before, &predecessor) == -1) return -1;
  }
  return 0;
}

// Writes the task after its links changed; `result` is that of the linking.
static int finish_relink(TaskFolder *folder, int record, const TaskRecord *task, int result) {
  if (write_task(folder, record, task) == -1) result = -1;
  return result;
}

// An attached index that can place tasks; when it cannot (damaged lists), the
// index itself falls back to the walks below.
static SortIndex *usable_index(const TaskFolder *folder) {
  return folder->index && folder->index->usable ? folder->index : nullptr;
}

int task_link(TaskFolder *folder, int record, TaskRecord *task, int order) {
  if (SortIndex *index = usable_index(folder))
    return finish_relink(folder, record, task, sort_index_link(index, task, order, record));
  return finish_relink(folder, record, task, link_into_list(folder, task, order, record));
}

int task_link_all(TaskFolder *folder, int record, TaskRecord *task) {
  if (SortIndex *index = usable_index(folder)) return sort_index_link_all(index, task, record);
  int result = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (link_into_list(folder, task, k, record) != 0) result = -1;
  return finish_relink(folder, record, task, result);
}

// Joins the task's predecessor and successor in list k and marks the task's
// links for k as left (-1). 0, or -1 when a neighbour could not be written.
static int unlink_from_list(TaskFolder *folder, TaskRecord *task, int k) {
  int before = task->prev_link[k];
  int after = task->next_link[k];
  int result = 0;
  TaskRecord neighbour;
  if (before >= 0 && read_task(folder, before, &neighbour) != -1) {
    neighbour.next_link[k] = static_cast<int16_t>(after);
    if (write_task(folder, before, &neighbour) == -1) result = -1;
  }
  if (after != 0 && followable(folder, after) && read_task(folder, after, &neighbour) != -1) {
    neighbour.prev_link[k] = static_cast<int16_t>(before);
    if (write_task(folder, after, &neighbour) == -1) result = -1;
  }
  task->next_link[k] = -1;
  task->prev_link[k] = -1;
  return result;
}

int task_unlink(TaskFolder *folder, int record, TaskRecord *task, int order) {
  if (SortIndex *index = usable_index(folder))
    return finish_relink(folder, record, task, sort_index_unlink(index, task, order, record));
  return finish_relink(folder, record, task, unlink_from_list(folder, task, order));
}

int task_unlink_all(TaskFolder *folder, int record, TaskRecord *task) {
  if (SortIndex *index = usable_index(folder)) return sort_index_unlink_all(index, task, record);
  int result = 0;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (unlink_from_list(folder, task, k) != 0) result = -1;
  return finish_relink(folder, record, task, result);
}

const char *task_memo_name(const TaskFolder *folder, const TaskRecord *task) {
  return memo_file_name(folder->header.folder_code, task->task_number);
}
