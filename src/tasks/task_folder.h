// The task record, the task folder file and its seven sorted lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include "store/record_file.h"

constexpr int TASK_TAGGED = 0x02;
constexpr int TASK_NEW = 0x04;
constexpr int TASK_EXPORTED = 0x08;

enum SortOrder {
  SORT_PRIORITY = 0,
  SORT_NAME = 1,
  SORT_TASK = 2,
  SORT_DATE = 3,
  SORT_DEADLINE = 4,
  SORT_SYSTEMS = 5,
  SORT_START = 6,
};
constexpr int SORT_ORDER_COUNT = 7;

#pragma pack(push, 1)
struct FolderHeader {
  int16_t reserved;
  int16_t task_count;
  char folder_code[4];
};
struct TaskRecord {
  unsigned char flags;
  char recorded_by[13];
  char reserved[2];
  char date_reported[7];
  char project_id[8];
  char priority[2];
  char assigned_to[13];
  char systems_affected[17];
  char description[50];
  char hours_budgeted[8];
  char hours_worked[8];
  char deadline[7];
  char date_completed[7];
  char start_date[7];
  char memo_mark;
  int16_t next_link[SORT_ORDER_COUNT];
  int16_t prev_link[SORT_ORDER_COUNT];
  uint32_t task_number;
};
#pragma pack(pop)
static_assert(sizeof(FolderHeader) == 8);
static_assert(offsetof(FolderHeader, task_count) == 2);
static_assert(offsetof(FolderHeader, folder_code) == 4);
static_assert(sizeof(TaskRecord) == 183);
static_assert(offsetof(TaskRecord, recorded_by) == 1);
static_assert(offsetof(TaskRecord, reserved) == 14);
static_assert(offsetof(TaskRecord, date_reported) == 16);
static_assert(offsetof(TaskRecord, project_id) == 23);
static_assert(offsetof(TaskRecord, priority) == 31);
static_assert(offsetof(TaskRecord, assigned_to) == 33);
static_assert(offsetof(TaskRecord, systems_affected) == 46);
static_assert(offsetof(TaskRecord, description) == 63);
static_assert(offsetof(TaskRecord, hours_budgeted) == 113);
static_assert(offsetof(TaskRecord, hours_worked) == 121);
static_assert(offsetof(TaskRecord, deadline) == 129);
static_assert(offsetof(TaskRecord, date_completed) == 136);
static_assert(offsetof(TaskRecord, start_date) == 143);
static_assert(offsetof(TaskRecord, memo_mark) == 150);
static_assert(offsetof(TaskRecord, next_link) == 151);
static_assert(offsetof(TaskRecord, prev_link) == 165);
static_assert(offsetof(TaskRecord, task_number) == 179);

// Folder file parameters (part of the file format).
constexpr int FOLDER_HEADER_SIZE = 8;
constexpr int TASK_BODY_SIZE = 183;
constexpr int TASK_RECORDS_PER_PAGE = 8;
constexpr int TASK_CACHE_PAGES = 8;
constexpr const char *FOLDER_EXTENSION = "TSK";
constexpr const char *MEMO_EXTENSION = "MMO";  // a task's memo file: task_memo_name + this
// The scratch name a new folder is built under before it is renamed into
// place; never listed as a folder.
constexpr const char *NEW_FOLDER_SCRATCH_EXTENSION = "TS$";

struct SortIndex;

// An open task folder: its record file and what belongs with it. Every task
// function takes the folder it works on; nothing about a folder lives in
// globals. A handle that is not open has a null file.
struct TaskFolder {
  RecordFile *file;          // null while closed
  char name[9];              // file base name, upper case
  char display_name[20];     // the name as shown on the title line
  // The record file's header buffer (task_count, folder_code); aligned so
  // that its 16-bit fields are read in place.
  alignas(4) FolderHeader header;
  int current_record;        // the record the caller works on; set by callers only
  int open_failure;          // OpenFailure of the last failed open, else OPEN_FAILED_NONE
  // While a screen holds the in-memory index of the lists (the browser), it
  // is attached here so that every link and unlink of the folder, whoever
  // makes it, finds its place through the index and keeps the index true.
  // Null otherwise; closing the folder detaches it.
  SortIndex *index;
};

// A closed handle with no name.
void task_folder_init(TaskFolder *folder);
// Sets the handle's name (at most 8 characters, upper-cased) and display name.
void task_folder_set_name(TaskFolder *folder, const char *name);

void init_header_record(TaskRecord *task);
// Opens `name` of `directory` into the handle (closing what it held first).
// A file without its header record in use is refused as damaged. 0, or -1
// with open_failure saying why.
int task_folder_open(TaskFolder *folder, const char *directory, const char *name);
// task_folder_open also finishes what a program stopped on this folder left
// behind (a change in place cut short, a move half done, a take-in cut
// short, scratch copies); this open does not, for the code that does that
// itself.
int task_folder_open_plain(TaskFolder *folder, const char *directory, const char *name);
// The same, for opening a folder again that the caller just had: another
// program that holds it for a moment (a check reading it) is waited for, up
// to `wait_ms`, before the open is refused.
int task_folder_reopen(TaskFolder *folder, const char *directory, const char *name, long wait_ms);
// The same, read only (for checking a folder without changing it).
int task_folder_open_read_only(TaskFolder *folder, const char *directory, const char *name);
// Opens `name`, or creates it when it is missing with the folder code that
// `take_code(context, code)` puts in its buffer (its -1: no code could be
// saved, nothing is created). A folder that exists but cannot be opened is
// never created afresh. 0 or -1.
int task_folder_open_or_create(TaskFolder *folder, const char *directory, const char *name,
                               int (*take_code)(void *context, char code[4]), void *context);
// Creates a new empty folder file (header record in record 0) and leaves it
// closed. It is built under a scratch name and renamed into place when whole,
// so a failure leaves no half-made folder. 0, or -1.
int task_folder_create(const char *directory, const char *name, const char *folder_code);
// Closes the handle's file (writes back). 0, or -1 when the write-back failed.
int task_folder_close(TaskFolder *folder);
// Writes header and dirty pages back and syncs. 0 or -1; nothing open is 0.
int task_folder_flush(TaskFolder *folder);
// Writes the folder header (task_count, folder_code) now. 0 or -1.
int task_folder_write_header(TaskFolder *folder);

// Flag byte of record n, or -1. Does not touch current_record.
int read_task(TaskFolder *folder, int record, TaskRecord *task);
// Writes record n keeping its flag byte; the flag byte, or -1.
int write_task(TaskFolder *folder, int record, const TaskRecord *task);
int task_sorts_after(const TaskRecord *a, const TaskRecord *b, int order);
// Insert the task of record `record` into list `order` (or all seven) and
// write it, through the attached index when there is a usable one; remove it likewise. 0, or -1 when a read or write failed (the
// lists may then be half linked: the list rebuild mends them).
int task_link(TaskFolder *folder, int record, TaskRecord *task, int order);
int task_link_all(TaskFolder *folder, int record, TaskRecord *task);
int task_unlink(TaskFolder *folder, int record, TaskRecord *task, int order);
int task_unlink_all(TaskFolder *folder, int record, TaskRecord *task);
// Memo file name of a task of the folder (folder code + task number).
const char *task_memo_name(const TaskFolder *folder, const TaskRecord *task);
