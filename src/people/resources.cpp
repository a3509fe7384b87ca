// The resource database file and its list order. List walks are bounded by
// the file's slot count and stop at a record that cannot be read or is not
// in use, so damaged links never loop.
#include "people/resources.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/text_helpers.h"

RecordFile *resource_file = nullptr;
unsigned char resource_header[RESOURCE_HEADER_SIZE];
ResourceRecord resource_current;
int resource_current_record = 0;
ResourceRecord resource_edit;
ResourceRecord resource_relink;
ResourceRecord resource_pick_buffer;
int resource_row = 0;
char resource_search[RESOURCE_SEARCH_SIZE];
int resource_open_failure = OPEN_FAILED_NONE;

static const char OPEN_FAILED_MESSAGE[] = "Could Not Create Resource Database";

// A text field of `width` blanks, zero-terminated and zero-filled after.
static void blank_field(char *field, int size, int width) {
  memset(field, 0, static_cast<size_t>(size));
  memset(field, ' ', static_cast<size_t>(width));
}

void init_resource_head(ResourceRecord *record) {
  memset(record, 0, sizeof *record);
  blank_field(record->name, sizeof record->name, 12);
  blank_field(record->street, sizeof record->street, 20);
  blank_field(record->city, sizeof record->city, 20);
  blank_field(record->state, sizeof record->state, 2);
  blank_field(record->zip, sizeof record->zip, 10);
  blank_field(record->phone, sizeof record->phone, 20);
  blank_field(record->mail_code, sizeof record->mail_code, 10);
  record->flags = RESOURCE_STORED;
  record->calendar_head = -1;
  record->next = 0;
  record->previous = 0;
}

static RecordFile *open_file(bool create) {
  auto operation = create ? record_file_create : record_file_open;
  return operation(data_directory, RESOURCE_NAME, RESOURCE_EXTENSION, RESOURCE_BODY_SIZE,
                   RESOURCE_HEADER_SIZE, resource_header, RESOURCE_RECORDS_PER_PAGE,
                   RESOURCE_CACHE_PAGES);
}

// Why the last open failed; an open that succeeded on a file that is no
// record file (shorter than its header) counts as "other".
static int last_failure() {
  OpenFailure failure = file_last_failure();
  return failure == OPEN_FAILED_NONE ? OPEN_FAILED_OTHER : failure;
}

// Writes the list head as record 0 of a file without records and flushes.
static int write_list_head() {
  ResourceRecord head;
  init_resource_head(&head);
  if (record_file_allocate(resource_file) != 0) return -1;
  if (record_file_write(resource_file, RESOURCE_HEAD, &head, RECORD_IN_USE) < 0) return -1;
  return record_file_flush(resource_file);
}

static const char *fail_open(int failure) {
  if (resource_file) record_file_close(resource_file);
  resource_file = nullptr;
  resource_open_failure = failure;
  return OPEN_FAILED_MESSAGE;
}

const char *resource_open() {
  resource_open_failure = OPEN_FAILED_NONE;
  memset(resource_header, 0, sizeof resource_header);
  resource_file = open_file(false);
  if (!resource_file) {
    // Only a missing file is created: one held by another copy of the
    // program is never touched.
    int failure = last_failure();
    if (failure != OPEN_FAILED_MISSING) return fail_open(failure);
    resource_file = open_file(true);
    if (!resource_file) return fail_open(last_failure());
    if (write_list_head() != 0) return fail_open(OPEN_FAILED_OTHER);
    return nullptr;
  }
  // A file whose creation stopped before its list head was written holds no
  // records and nothing to lose: it gets its head now.
  if (record_file_slot_count(resource_file) == 0) {
    if (write_list_head() != 0) return fail_open(OPEN_FAILED_OTHER);
    return nullptr;
  }
  ResourceRecord head;
  int flag = record_file_read(resource_file, RESOURCE_HEAD, &head);
  if (flag < 0 || !(flag & RECORD_IN_USE)) return fail_open(OPEN_FAILED_OTHER);
  return nullptr;
}

int resource_close() {
  if (!resource_file) return 0;
  int result = record_file_close(resource_file);
  resource_file = nullptr;
  return result;
}

int resource_flush() {
  if (!resource_file) return 0;
  return record_file_flush(resource_file);
}

// A field compared up to its terminator (or its size, in a damaged record).
static int compare_field(const char *a, const char *b, size_t size) {
  return compare_ascii_nocase(a, b, size);
}

int resource_compare(const ResourceRecord *a, const ResourceRecord *b) {
  int by_department = compare_field(a->department, b->department, sizeof a->department);
  if (by_department != 0) return by_department;
  return compare_field(a->name, b->name, sizeof a->name);
}

int resource_read(int record, ResourceRecord *person) {
  if (!resource_file || record < 0 || record > 0xFFFF) return -1;
  int flag = record_file_read(resource_file, static_cast<uint16_t>(record), person);
  return flag >= 0 && (flag & RECORD_IN_USE) ? 0 : -1;
}

int resource_write(int record, const ResourceRecord *person) {
  if (!resource_file || record < 0 || record > 0xFFFF) return -1;
  return record_file_write(resource_file, static_cast<uint16_t>(record), person, KEEP_FLAG) < 0
             ? -1
             : 0;
}

static int read_listed(int record, ResourceRecord *person) { return resource_read(record, person); }
static int write_listed(int record, const ResourceRecord *person) {
  return resource_write(record, person);
}

int resource_walk_first(ResourceWalk *walk, ResourceRecord *person) {
  walk->record = RESOURCE_HEAD;
  walk->steps = 0;
  if (resource_read(RESOURCE_HEAD, person) != 0) return 0;
  return resource_walk_next(walk, person);
}

int resource_walk_next(ResourceWalk *walk, ResourceRecord *person) {
  int next = person->next;
  // A link to the head, to itself or out of range ends the walk; so does a
  // walk longer than the file, which only a loop can make.
  if (next <= RESOURCE_HEAD || next == walk->record) return 0;
  if (++walk->steps > record_file_slot_count(resource_file)) return 0;
  if (resource_read(next, person) != 0) return 0;
  walk->record = next;
  return next;
}

int resource_name_valid(char *name) {
  char wanted[RESOURCE_NAME_WIDTH + 1];
  copy_bounded(wanted, name, sizeof wanted);
  if (compare_names(wanted, "TBD") == 0) {
    snprintf(name, RESOURCE_NAME_WIDTH + 1, "%-*s", RESOURCE_NAME_WIDTH, "TBD");
    return 1;
  }
  ResourceWalk walk;
  ResourceRecord person;
  for (int record = resource_walk_first(&walk, &person); record != 0;
       record = resource_walk_next(&walk, &person)) {
    char stored[RESOURCE_NAME_WIDTH + 1];
    copy_bounded(stored, person.name, sizeof stored);
    if (compare_names(wanted, stored) == 0) {
      snprintf(name, RESOURCE_NAME_WIDTH + 1, "%-*s", RESOURCE_NAME_WIDTH, stored);
      return 1;
    }
  }
  return 0;
}

int resource_insert(int record, ResourceRecord *person) {
  if (!resource_file || record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) return -1;
  ResourceRecord head;
  if (read_listed(RESOURCE_HEAD, &head) != 0) return -1;
  if (head.next == 0) {
    head.next = static_cast<int16_t>(record);
    person->next = 0;
    person->previous = 0;
    if (write_listed(RESOURCE_HEAD, &head) != 0) return -1;
    return write_listed(record, person);
  }
  // Walk to the first person that the new one does not sort after (or the
  // last person).
  ResourceRecord walked;
  int walked_record = head.next;
  if (walked_record == record || read_listed(walked_record, &walked) != 0) return -1;
  uint32_t limit = record_file_slot_count(resource_file);
  uint32_t steps = 0;
  while (walked.next != 0 && resource_compare(person, &walked) > 0) {
    walked_record = walked.next;
    if (++steps > limit || walked_record == record || read_listed(walked_record, &walked) != 0)
      return -1;
  }
  if (walked.next != 0 || resource_compare(person, &walked) <= 0) {
    // In front of the walked person; its predecessor may be the list head.
    int before_record = walked.previous;
    ResourceRecord before;
    if (before_record < 0 || before_record == record || before_record == walked_record ||
        read_listed(before_record, &before) != 0)
      return -1;
    before.next = static_cast<int16_t>(record);
    person->previous = static_cast<int16_t>(before_record);
    person->next = static_cast<int16_t>(walked_record);
    walked.previous = static_cast<int16_t>(record);
    if (write_listed(before_record, &before) != 0 || write_listed(walked_record, &walked) != 0)
      return -1;
    return write_listed(record, person);
  }
  // After the last person.
  walked.next = static_cast<int16_t>(record);
  person->previous = static_cast<int16_t>(walked_record);
  person->next = 0;
  if (write_listed(walked_record, &walked) != 0) return -1;
  return write_listed(record, person);
}

int resource_unlink(int record, ResourceRecord *person) {
  if (!resource_file || record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) return -1;
  // Already out of the list: unlinking again would cut the list.
  if (person->next < 0 || person->previous < 0) return 0;
  ResourceRecord before, after;
  int before_record = person->previous;
  int after_record = person->next;
  if (before_record == record || after_record == record) return -1;
  if (read_listed(before_record, &before) != 0) return -1;
  if (after_record != 0 && read_listed(after_record, &after) != 0) return -1;
  before.next = person->next;
  if (write_listed(before_record, &before) != 0) return -1;
  if (after_record != 0) {
    after.previous = person->previous;
    if (write_listed(after_record, &after) != 0) return -1;
  }
  person->next = -1;
  person->previous = -1;
  return write_listed(record, person);
}
