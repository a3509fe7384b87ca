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

// Open-folder state.
extern RecordFile *open_folder_file;
extern char folder_name[9];
extern char folder_display_name[20];
extern FolderHeader folder_header;
extern TaskRecord current_task;
extern TaskRecord edit_task;
extern int current_record;
extern char today[7];
extern char systems_prompt[40];

// Title-line hook: shows "Folder: %s" (installed by the screen layer).
extern void (*folder_title_hook)(const char *name);
// Attribute hook for late tasks: colour mode flag and set-attribute writer.
extern int task_colour_mode;
extern void (*task_attribute_hook)(int attribute);

void init_header_record(TaskRecord *task);
// Opens or creates `name` as the open folder at start-up. 0, or -1 when the
// folder can neither be opened nor created (why: folder_open_failure).
int open_default_folder(const char *name);
// Opens folder_name as the open folder. 0 or -1.
int open_task_folder();
// Creates a new empty folder file (header record in record 0) and leaves it
// closed. 0, or -1.
int create_task_folder_file(const char *name, const char *folder_code);
// Closes the open folder (writes back). 0, or -1 when the write-back failed.
int close_task_folder();
// Writes header and dirty pages of the open folder back now. 0 or -1.
int flush_task_folder();
// Set when the last open failed because another copy holds the file.
extern int folder_open_failure;  // an OpenFailure value

int read_task(int record, TaskRecord *task);
int write_task(int record, const TaskRecord *task);
int task_sorts_after(const TaskRecord *a, const TaskRecord *b, int order);
void task_link(TaskRecord *task, int order);
void task_link_all(TaskRecord *task);
void task_unlink(TaskRecord *task, int order);
void task_unlink_all(TaskRecord *task);
const char *task_status(const TaskRecord *task, int highlighted);
const char *status_marker(const TaskRecord *task, int highlighted);
// Memo file name of a task of the open folder (folder code + task number).
const char *task_memo_name(const TaskRecord *task);
