// The resource database RES.DB: the people to whom tasks are assigned, kept
// as a doubly linked list in department-then-name order. Record 0 is the
// list head and the blank template for new people.
#pragma once
#include <cstddef>
#include <cstdint>
#include "store/record_file.h"

#pragma pack(push, 1)
struct ResourceRecord {
  int32_t serial;
  char name[13];
  char department[13];
  unsigned char flags;  // RESOURCE_STORED, RESOURCE_TAGGED
  char reserved[10];
  char street[21];
  char city[21];
  char state[3];
  char zip[11];
  char phone[21];
  char mail_code[11];
  int16_t calendar_head;  // first year of the person's calendar chain, -1 = none
  int16_t next;           // next person in list order, 0 = last (-1 = not in the list)
  int16_t previous;       // previous person, 0 = first (-1 = not in the list)
};
#pragma pack(pop)
static_assert(sizeof(ResourceRecord) == 135);
static_assert(offsetof(ResourceRecord, name) == 4);
static_assert(offsetof(ResourceRecord, department) == 17);
static_assert(offsetof(ResourceRecord, flags) == 30);
static_assert(offsetof(ResourceRecord, reserved) == 31);
static_assert(offsetof(ResourceRecord, street) == 41);
static_assert(offsetof(ResourceRecord, city) == 62);
static_assert(offsetof(ResourceRecord, state) == 83);
static_assert(offsetof(ResourceRecord, zip) == 86);
static_assert(offsetof(ResourceRecord, phone) == 97);
static_assert(offsetof(ResourceRecord, mail_code) == 118);
static_assert(offsetof(ResourceRecord, calendar_head) == 129);
static_assert(offsetof(ResourceRecord, next) == 131);
static_assert(offsetof(ResourceRecord, previous) == 133);

// Resource database parameters (part of the file format).
constexpr const char *RESOURCE_NAME = "RES";
constexpr const char *RESOURCE_EXTENSION = "DB";
constexpr int RESOURCE_BODY_SIZE = 135;
constexpr int RESOURCE_HEADER_SIZE = 36;
constexpr int RESOURCE_RECORDS_PER_PAGE = 4;
constexpr int RESOURCE_CACHE_PAGES = 2;
constexpr int RESOURCE_HEAD = 0;

// Bits of ResourceRecord::flags.
constexpr int RESOURCE_STORED = 0x01;  // set on every stored person
constexpr int RESOURCE_TAGGED = 0x02;

constexpr int RESOURCE_NAME_WIDTH = 12;  // characters of a name, without its NUL
constexpr int RESOURCE_SEARCH_SIZE = 41;  // 40 characters + NUL

// An open RES.DB. Every resource function takes the database it works on.
// A handle that is not open has a null file. The record file keeps its
// header in `header`, so an open handle stays where it was opened.
struct ResourceDatabase {
  RecordFile *file = nullptr;
  unsigned char header[RESOURCE_HEADER_SIZE] = {};  // all zero, carries nothing
  // Why the last resource_open failed: an OpenFailure value (OPEN_FAILED_HELD
  // when another copy of the program holds RES.DB), 0 when it did not.
  int open_failure = 0;
};

// Fills the list head and template: blank text fields, empty department,
// flags 1, no calendar, empty list, serial 0.
void init_resource_head(ResourceRecord *record);
// Opens RES.DB of `directory`, creating it with its list head when missing.
// nullptr on success, else "Could Not Create Resource Database" (see
// open_failure).
const char *resource_open(ResourceDatabase *db, const char *directory);
// Closes the database (writes back). 0, or -1 when the write-back failed.
int resource_close(ResourceDatabase *db);
// Writes the header and dirty pages back now. 0 or -1.
int resource_flush(ResourceDatabase *db);

// List order: department, then name, each compared in upper case byte by
// byte, blanks kept. <0, 0, >0.
int resource_compare(const ResourceRecord *a, const ResourceRecord *b);
// Links the person held in *person (record number `record`) into the list
// before the first person that does not sort before it, and writes every
// record whose links changed, then the person. 0, or -1 (nothing written)
// when the list cannot be walked.
int resource_insert(ResourceDatabase *db, int record, ResourceRecord *person);
// Takes the person out of the list and writes it with next and previous -1.
// A person not in the list is left alone. 0, or -1 (nothing written).
int resource_unlink(ResourceDatabase *db, int record, ResourceRecord *person);

// Reads a record that is in use. 0, or -1.
int resource_read(const ResourceDatabase *db, int record, ResourceRecord *person);
// Writes a record, keeping its flag byte. 0, or -1.
int resource_write(ResourceDatabase *db, int record, const ResourceRecord *person);

// A walk over the list in list order, bounded by the file's slot count, so
// a damaged list that loops ends.
struct ResourceWalk {
  const ResourceDatabase *db;  // the database walked
  int record;      // the person last read
  uint32_t steps;  // people read so far
};
// Reads the first person of db into *person: its record number, or 0 when
// the list is empty (or the head cannot be read).
int resource_walk_first(const ResourceDatabase *db, ResourceWalk *walk, ResourceRecord *person);
// Reads the person after *person: its record number, or 0 at the end.
int resource_walk_next(ResourceWalk *walk, ResourceRecord *person);

// The check of an assigned-person field: `name` holds up to 12 characters
// and its NUL (13 bytes). "TBD" in any case is valid and becomes "TBD"; a
// name equal to a person's (case and trailing blanks ignored) is valid and
// becomes the name as stored. Either is written blank-filled to 12
// characters. 1 valid, 0 not (the field is left as it was).
int resource_name_valid(const ResourceDatabase *db, char *name);
