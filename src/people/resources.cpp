// The resource database file and its list order. List walks are bounded by
// the file's slot count and stop at a record that cannot be read or is not
// in use, so damaged links never loop.
#include "people/resources.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "people/database_file.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/text_helpers.h"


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

static const DatabaseLayout RESOURCE_LAYOUT = {RESOURCE_NAME,          RESOURCE_EXTENSION,        RESOURCE_BODY_SIZE,
                                                RESOURCE_HEADER_SIZE,   RESOURCE_RECORDS_PER_PAGE, RESOURCE_CACHE_PAGES};

static RecordFile *open_file(ResourceDatabase *db, const char *directory) {
  return record_file_open(directory, RESOURCE_NAME, RESOURCE_EXTENSION, RESOURCE_BODY_SIZE, RESOURCE_HEADER_SIZE,
                          db->header, RESOURCE_RECORDS_PER_PAGE, RESOURCE_CACHE_PAGES);
}

// Why the last open failed; an open that succeeded on a file that is no
// record file (shorter than its header) counts as "other".
static int last_failure() {
  OpenFailure failure = file_last_failure();
  return failure == OPEN_FAILED_NONE ? OPEN_FAILED_OTHER : failure;
}

// Writes the list head as record 0 of a file without records and flushes.
static int write_list_head(ResourceDatabase *db) {
  ResourceRecord head;
  init_resource_head(&head);
  if (record_file_allocate(db->file) != 0) return -1;
  if (record_file_write(db->file, RESOURCE_HEAD, &head, RECORD_IN_USE) < 0) return -1;
  return record_file_flush(db->file);
}

static const char *fail_open(ResourceDatabase *db, int failure) {
  if (db->file) record_file_close(db->file);
  db->file = nullptr;
  db->open_failure = failure;
  return OPEN_FAILED_MESSAGE;
}

const char *resource_open(ResourceDatabase *db, const char *directory) {
  db->open_failure = OPEN_FAILED_NONE;
  memset(db->header, 0, sizeof db->header);
  db->file = open_file(db, directory);
  if (!db->file) {
    // Only a missing file is created: one held by another copy of the
    // program is never touched.
    int failure = last_failure();
    if (failure != OPEN_FAILED_MISSING) return fail_open(db, failure);
    // Made whole or not at all, so a failure leaves nothing the next start
    // would refuse.
    ResourceRecord head;
    init_resource_head(&head);
    if (database_file_create(directory, RESOURCE_LAYOUT, db->header, &head) != 0)
      return fail_open(db, OPEN_FAILED_OTHER);
    db->file = open_file(db, directory);
    if (!db->file) return fail_open(db, last_failure());
    return nullptr;
  }
  // A file whose creation stopped before its list head was written holds no
  // records and nothing to lose: it gets its head now.
  if (record_file_slot_count(db->file) == 0) {
    if (write_list_head(db) != 0) return fail_open(db, OPEN_FAILED_OTHER);
    return nullptr;
  }
  ResourceRecord head;
  int flag = record_file_read(db->file, RESOURCE_HEAD, &head);
  if (flag < 0 || !(flag & RECORD_IN_USE)) return fail_open(db, OPEN_FAILED_OTHER);
  return nullptr;
}

int resource_close(ResourceDatabase *db) {
  if (!db->file) return 0;
  int result = record_file_close(db->file);
  db->file = nullptr;
  return result;
}

int resource_flush(ResourceDatabase *db) {
  if (!db->file) return 0;
  return record_file_flush(db->file);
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

int resource_read(const ResourceDatabase *db, int record, ResourceRecord *person) {
  if (!db->file || record < 0 || record > 0xFFFF) return -1;
  int flag = record_file_read(db->file, static_cast<uint16_t>(record), person);
  return flag >= 0 && (flag & RECORD_IN_USE) ? 0 : -1;
}

int resource_write(ResourceDatabase *db, int record, const ResourceRecord *person) {
  if (!db->file || record < 0 || record > 0xFFFF) return -1;
  return record_file_write(db->file, static_cast<uint16_t>(record), person, KEEP_FLAG) < 0
             ? -1
             : 0;
}


int resource_walk_first(const ResourceDatabase *db, ResourceWalk *walk, ResourceRecord *person) {
  walk->db = db;
  walk->record = RESOURCE_HEAD;
  walk->steps = 0;
  if (resource_read(db, RESOURCE_HEAD, person) != 0) return 0;
  return resource_walk_next(walk, person);
}

int resource_walk_next(ResourceWalk *walk, ResourceRecord *person) {
  int next = person->next;
  // A link to the head, to itself or out of range ends the walk; so does a
  // walk longer than the file, which only a loop can make.
  if (next <= RESOURCE_HEAD || next == walk->record) return 0;
  if (++walk->steps > record_file_slot_count(walk->db->file)) return 0;
  if (resource_read(walk->db, next, person) != 0) return 0;
  walk->record = next;
  return next;
}

int resource_name_valid(const ResourceDatabase *db, char *name) {
  char wanted[RESOURCE_NAME_WIDTH + 1];
  copy_bounded(wanted, name, sizeof wanted);
  if (compare_names(wanted, "TBD") == 0) {
    snprintf(name, RESOURCE_NAME_WIDTH + 1, "%-*s", RESOURCE_NAME_WIDTH, "TBD");
    return 1;
  }
  ResourceWalk walk;
  ResourceRecord person;
  for (int record = resource_walk_first(db, &walk, &person); record != 0;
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

int resource_insert(ResourceDatabase *db, int record, ResourceRecord *person) {
  if (!db->file || record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) return -1;
  ResourceRecord head;
  if (resource_read(db, RESOURCE_HEAD, &head) != 0) return -1;
  if (head.next == 0) {
    head.next = static_cast<int16_t>(record);
    person->next = 0;
    person->previous = 0;
    if (resource_write(db, RESOURCE_HEAD, &head) != 0) return -1;
    return resource_write(db, record, person);
  }
  // Walk to the first person that the new one does not sort after (or the
  // last person).
  ResourceRecord walked;
  int walked_record = head.next;
  if (walked_record == record || resource_read(db, walked_record, &walked) != 0) return -1;
  uint32_t limit = record_file_slot_count(db->file);
  uint32_t steps = 0;
  while (walked.next != 0 && resource_compare(person, &walked) > 0) {
    walked_record = walked.next;
    if (++steps > limit || walked_record == record || resource_read(db, walked_record, &walked) != 0)
      return -1;
  }
  if (walked.next != 0 || resource_compare(person, &walked) <= 0) {
    // In front of the walked person; its predecessor may be the list head.
    int before_record = walked.previous;
    ResourceRecord before;
    if (before_record < 0 || before_record == record || before_record == walked_record ||
        resource_read(db, before_record, &before) != 0)
      return -1;
    before.next = static_cast<int16_t>(record);
    person->previous = static_cast<int16_t>(before_record);
    person->next = static_cast<int16_t>(walked_record);
    walked.previous = static_cast<int16_t>(record);
    if (resource_write(db, before_record, &before) != 0 || resource_write(db, walked_record, &walked) != 0)
      return -1;
    return resource_write(db, record, person);
  }
  // After the last person.
  walked.next = static_cast<int16_t>(record);
  person->previous = static_cast<int16_t>(walked_record);
  person->next = 0;
  if (resource_write(db, walked_record, &walked) != 0) return -1;
  return resource_write(db, record, person);
}

int resource_unlink(ResourceDatabase *db, int record, ResourceRecord *person) {
  if (!db->file || record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) return -1;
  // Already out of the list: unlinking again would cut the list.
  if (person->next < 0 || person->previous < 0) return 0;
  ResourceRecord before, after;
  int before_record = person->previous;
  int after_record = person->next;
  if (before_record == record || after_record == record) return -1;
  if (resource_read(db, before_record, &before) != 0) return -1;
  if (after_record != 0 && resource_read(db, after_record, &after) != 0) return -1;
  before.next = person->next;
  if (resource_write(db, before_record, &before) != 0) return -1;
  if (after_record != 0) {
    after.previous = person->previous;
    if (resource_write(db, after_record, &after) != 0) return -1;
  }
  person->next = -1;
  person->previous = -1;
  return resource_write(db, record, person);
}
