// Folder integrity check. The check reads the folder through a read-only
// record file, so it never writes; the repair goes through the record file
// and the list rebuild like the program's own Re-Index. Each works on a
// folder handle of its own.
#include "tasks/folder_check.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/check_text.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"

constexpr long SLOT_SIZE = TASK_BODY_SIZE + 1;
constexpr long PAGE_SIZE = SLOT_SIZE * TASK_RECORDS_PER_PAGE;
// Record numbers are 16-bit: a file with more slots cannot be addressed.
constexpr long MOST_SLOTS = 65536;

static const char *list_name(int order) {
  static const char *const NAMES[SORT_ORDER_COUNT] = {"Priority", "Name",     "Task",      "Date",
                                                      "Deadline", "Systems",  "Start Date"};
  // The check program takes no -S: its lists go by the default label.
  if (order == SORT_SYSTEMS) return DEFAULT_SYSTEMS_LABEL;
  return NAMES[order];
}

// The folder as the check reads it: a read-only handle, the number of
// record slots in the file, and the flag byte of each.
struct FolderImage {
  TaskFolder folder;
  long slots;
  std::vector<int> flags;
};

static bool is_live(const FolderImage &image, int n) {
  return n >= 1 && n < image.slots && (image.flags[n] & RECORD_IN_USE);
}

// Reads the body of a record whose flag byte was read before. 0, or -1 with
// the message set.
static int read_body(FolderImage &image, int n, TaskRecord *task, FolderCheck *result) {
  if (read_task(&image.folder, n, task) != -1) return 0;
  set_message(result->message, CHECK_MESSAGE_SIZE, "record %d cannot be read", n);
  return -1;
}

// Walks list k from the header record: doubly linked, every link to a live
// record, no cycle, sorted, and every live record on it. CHECK_SOUND when
// sound.
static CheckOutcome check_list(FolderImage &image, const TaskRecord &header, int k, int live,
                               FolderCheck *result) {
  std::vector<unsigned char> seen(image.slots, 0);
  const char *name = list_name(k);
  int holder = 0;  // the record whose next link is followed
  int link = header.next_link[k];
  int count = 0;
  TaskRecord previous, task;
  while (link != 0) {
    if (!is_live(image, link)) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s broken at record %d", name, holder);
      return CHECK_DAMAGED;
    }
    if (seen[link]) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s has a cycle at record %d", name, holder);
      return CHECK_DAMAGED;
    }
    seen[link] = 1;
    if (read_body(image, link, &task, result) != 0) return CHECK_UNREADABLE;
    if (task.prev_link[k] != holder) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s broken at record %d", name, link);
      return CHECK_DAMAGED;
    }
    if (holder != 0 && task_sorts_after(&previous, &task, k)) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s out of order at record %d", name, link);
      return CHECK_DAMAGED;
    }
    ++count;
    previous = task;
    holder = link;
    link = task.next_link[k];
  }
  if (count != live) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "list %s misses %d of %d live tasks", name, live - count, live);
    return CHECK_DAMAGED;
  }
  return CHECK_SOUND;
}

// The checks of the file length, first fault first. CHECK_SOUND when the
// file is the header and whole pages that record numbers can address.
static CheckOutcome check_length(long length, FolderCheck *result) {
  // A creation cut short leaves less than the header and the first page; a
  // bare header is mended by the rebuild, which adds the header record.
  result->half_made = length < FOLDER_HEADER_SIZE + PAGE_SIZE && length != FOLDER_HEADER_SIZE;
  result->length_fault = 1;
  if (length == 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "empty");
  } else if (length < FOLDER_HEADER_SIZE) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld is shorter than the %d-byte header", length,
                FOLDER_HEADER_SIZE);
  } else if ((length - FOLDER_HEADER_SIZE) % PAGE_SIZE != 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld is not the header plus whole pages", length);
  } else if ((length - FOLDER_HEADER_SIZE) / PAGE_SIZE * TASK_RECORDS_PER_PAGE > MOST_SLOTS) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld holds more than %ld records", length, MOST_SLOTS);
  } else {
    result->length_fault = 0;
    return CHECK_SOUND;
  }
  return CHECK_DAMAGED;
}

// The checks of a folder whose length is sound, first fault first.
static CheckOutcome check_records(FolderImage &image, FolderCheck *result) {
  result->task_count = image.folder.header.task_count;
  if (image.slots == 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "no header record (the file holds no pages)");
    return CHECK_DAMAGED;
  }
  TaskRecord task;
  image.flags.assign(image.slots, 0);
  for (long n = 0; n < image.slots; ++n) {
    image.flags[n] = read_task(&image.folder, static_cast<int>(n), &task);
    if (image.flags[n] == -1) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "record %ld cannot be read", n);
      return CHECK_UNREADABLE;
    }
  }
  if (!(image.flags[0] & RECORD_IN_USE)) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "header record 0 is not in use");
    return CHECK_DAMAGED;
  }
  int live = 0;
  for (long n = 1; n < image.slots; ++n) {
    if (!(image.flags[n] & RECORD_IN_USE)) continue;
    if (n > MAX_LINKED_RECORD) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "live record %ld is beyond the %d a folder can list", n,
                  MAX_LINKED_RECORD);
      return CHECK_DAMAGED;
    }
    ++live;
  }
  result->live_tasks = live;
  if (result->task_count != live) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "task_count %d but %d live tasks", result->task_count, live);
    return CHECK_DAMAGED;
  }
  TaskRecord header;
  if (read_body(image, 0, &header, result) != 0) return CHECK_UNREADABLE;
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    CheckOutcome outcome = check_list(image, header, k, live, result);
    if (outcome != CHECK_SOUND) return outcome;
  }
  return CHECK_SOUND;
}

static void clear_result(FolderCheck *result) {
  memset(result, 0, sizeof *result);
  result->outcome = CHECK_SOUND;
}

static std::string base_name(const char *file_name) {
  std::string base(file_name);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

// Opens the record file of `file_name` into a handle of its own, without the
// header-record test of a normal folder open: the check reports a missing
// header record, and the rebuild mends it. 0, or -1.
static int open_folder_record_file(TaskFolder *folder, const char *directory, const char *file_name,
                                   bool read_only) {
  task_folder_init(folder);
  task_folder_set_name(folder, base_name(file_name).c_str());
  auto open = read_only ? record_file_open_read_only : record_file_open;
  folder->file = open(directory, folder->name, FOLDER_EXTENSION, TASK_BODY_SIZE, FOLDER_HEADER_SIZE, &folder->header,
                      TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  return folder->file ? 0 : -1;
}

CheckOutcome check_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  clear_result(result);
  // The length first, from the file itself: a file shorter than its header
  // is no record file, and the length faults come before any record.
  int fd = file_open(directory, file_name, OPEN_READ);
  if (fd < 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "%s", open_failure_text(file_last_failure()));
    return result->outcome = CHECK_UNREADABLE;
  }
  long length = file_size(fd);
  file_close(fd);
  if (length < 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "cannot be read");
    return result->outcome = CHECK_UNREADABLE;
  }
  if (check_length(length, result) != CHECK_SOUND) return result->outcome = CHECK_DAMAGED;

  FolderImage image;
  if (open_folder_record_file(&image.folder, directory, file_name, true) != 0) {
    OpenFailure failure = file_last_failure();
    set_message(result->message, CHECK_MESSAGE_SIZE, "%s",
                failure == OPEN_FAILED_NONE ? "cannot be read" : open_failure_text(failure));
    return result->outcome = CHECK_UNREADABLE;
  }
  image.slots = static_cast<long>(record_file_slot_count(image.folder.file));
  result->outcome = check_records(image, result);
  task_folder_close(&image.folder);  // read only: writes nothing
  return result->outcome;
}

// Rebuilds the lists on a handle of its own; the caller's folders are not
// touched.
static CheckOutcome rebuild_file(const char *directory, const char *file_name, FolderCheck *result) {
  TaskFolder folder;
  if (open_folder_record_file(&folder, directory, file_name, false) != 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "%s", open_failure_text(file_last_failure()));
    return CHECK_UNREADABLE;
  }
  bool ok = true;
  TaskRecord header;
  if (record_file_slot_count(folder.file) == 0) {
    // A file without pages gets a fresh header record.
    init_header_record(&header);
    ok = record_file_allocate(folder.file) == 0 && write_task(&folder, 0, &header) != -1;
  } else {
    int flag = read_task(&folder, 0, &header);
    if (flag == -1) ok = false;
    else if (!(flag & RECORD_IN_USE))
      ok = record_file_write(folder.file, 0, &header, flag | RECORD_IN_USE) != -1;
  }
  if (ok && rebuild_folder_lists(&folder) < 0) ok = false;
  if (task_folder_close(&folder) != 0) ok = false;
  if (!ok) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "the rebuild could not be written");
    return CHECK_UNREADABLE;
  }
  return CHECK_SOUND;
}

CheckOutcome repair_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  CheckOutcome outcome = check_folder_file(directory, file_name, result);
  if (outcome != CHECK_DAMAGED) return outcome;
  if (result->length_fault) return outcome;
  if (rebuild_file(directory, file_name, result) != CHECK_SOUND) return result->outcome = CHECK_UNREADABLE;
  return check_folder_file(directory, file_name, result);
}

CheckOutcome set_aside_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  std::string base = base_name(file_name);
  constexpr int LAST_NUMBERED = 99;
  for (int number = 0; number <= LAST_NUMBERED; ++number) {
    char extension[4];
    if (number == 0) snprintf(extension, sizeof extension, "BAD");
    else snprintf(extension, sizeof extension, "B%02d", number);
    std::string new_name = base + "." + extension;
    int renamed = file_rename_new(directory, file_name, new_name.c_str());
    if (renamed == 1) continue;
    if (renamed == 0) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "set aside as %s", cp437_to_utf8(new_name).c_str());
      return result->outcome = CHECK_SOUND;
    }
    set_message(result->message, CHECK_MESSAGE_SIZE, "not set aside: %s", open_failure_text(file_last_failure()));
    return result->outcome = CHECK_UNREADABLE;
  }
  set_message(result->message, CHECK_MESSAGE_SIZE, "not set aside: %s.BAD and %s.B01 to %s.B%02d all exist",
              cp437_to_utf8(base).c_str(), cp437_to_utf8(base).c_str(), cp437_to_utf8(base).c_str(), LAST_NUMBERED);
  return result->outcome = CHECK_UNREADABLE;
}

CheckOutcome check_config_file_size(const char *directory, const char *file_name, long expected_size, char *message,
                                    int message_size) {
  int fd = file_open(directory, file_name, OPEN_READ);
  if (fd < 0) {
    set_message(message, message_size, "%s", open_failure_text(file_last_failure()));
    return file_last_failure() == OPEN_FAILED_MISSING ? CHECK_DAMAGED : CHECK_UNREADABLE;
  }
  long size = file_size(fd);
  file_close(fd);
  if (size < 0) {
    set_message(message, message_size, "cannot be read");
    return CHECK_UNREADABLE;
  }
  if (size != expected_size) {
    set_message(message, message_size, "size %ld, expected %ld", size, expected_size);
    return CHECK_DAMAGED;
  }
  set_message(message, message_size, "ok");
  return CHECK_SOUND;
}
