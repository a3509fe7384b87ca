// Folder integrity check. The check reads the whole file into memory and
// decodes the records itself, so it never writes (a record file would write
// its header back at close); the repair goes through the record file and the
// list rebuild like the program's own Re-Index.
#include "tasks/folder_check.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"

constexpr long SLOT_SIZE = TASK_BODY_SIZE + 1;
constexpr long PAGE_SIZE = SLOT_SIZE * TASK_RECORDS_PER_PAGE;
// Record numbers are 16-bit: a file with more slots cannot be addressed.
constexpr long MOST_SLOTS = 65536;
// Links are signed 16-bit, so no record above this can be listed.
constexpr int HIGHEST_LINKABLE_RECORD = 32767;

static void set_message(char *out, int size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(out, size, format, args);
  va_end(args);
}

static const char *list_name(int order) {
  static const char *const NAMES[SORT_ORDER_COUNT] = {"Priority", "Name",     "Task",      "Date",
                                                      "Deadline", "Systems",  "Start Date"};
  if (order == SORT_SYSTEMS && systems_label[0]) return systems_label;
  return NAMES[order];
}

static const char *failure_text(OpenFailure failure) {
  switch (failure) {
    case OPEN_FAILED_MISSING: return "missing";
    case OPEN_FAILED_HELD: return "in use by another program";
    case OPEN_FAILED_LINK: return "a symbolic link - refused";
    default: return "cannot be opened";
  }
}

// The folder file as read: the raw bytes and decoding of one slot.
struct FolderImage {
  std::vector<unsigned char> bytes;
  long slots;
};

static int slot_flag(const FolderImage &image, long n) { return image.bytes[FOLDER_HEADER_SIZE + n * SLOT_SIZE]; }

static void slot_body(const FolderImage &image, long n, TaskRecord *task) {
  const unsigned char *stored = &image.bytes[FOLDER_HEADER_SIZE + n * SLOT_SIZE + 1];
  unsigned char *body = reinterpret_cast<unsigned char *>(task);
  for (int j = 0; j < TASK_BODY_SIZE; ++j)
    body[j] = stored[j] ^ static_cast<unsigned char>(BODY_KEY[((n % 8) + j) % 22]);
}

static bool is_live(const FolderImage &image, int n) {
  return n >= 1 && n < image.slots && (slot_flag(image, n) & RECORD_IN_USE);
}

// Walks list k from the header record: doubly linked, every link to a live
// record, no cycle, sorted, and every live record on it. 0 when sound.
static int check_list(const FolderImage &image, const TaskRecord &header, int k, int live, FolderCheck *result) {
  std::vector<unsigned char> seen(image.slots, 0);
  const char *name = list_name(k);
  int holder = 0;  // the record whose next link is followed
  int link = header.next_link[k];
  int count = 0;
  TaskRecord previous, task;
  while (link != 0) {
    if (!is_live(image, link)) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s broken at record %d", name, holder);
      return -1;
    }
    if (seen[link]) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s has a cycle at record %d", name, holder);
      return -1;
    }
    seen[link] = 1;
    slot_body(image, link, &task);
    if (task.prev_link[k] != holder) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s broken at record %d", name, link);
      return -1;
    }
    if (holder != 0 && task_sorts_after(&previous, &task, k)) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "list %s out of order at record %d", name, link);
      return -1;
    }
    ++count;
    previous = task;
    holder = link;
    link = task.next_link[k];
  }
  if (count != live) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "list %s misses %d of %d live tasks", name, live - count, live);
    return -1;
  }
  return 0;
}

// The checks on a folder image, first fault first.
static CheckOutcome check_image(const FolderImage &image, long length, FolderCheck *result) {
  // A creation cut short leaves less than the header and the first page; a
  // bare header is mended by the rebuild, which adds the header record.
  result->half_made = length < FOLDER_HEADER_SIZE + PAGE_SIZE && length != FOLDER_HEADER_SIZE;
  if (length == 0) {
    result->length_fault = 1;
    set_message(result->message, CHECK_MESSAGE_SIZE, "empty");
    return CHECK_DAMAGED;
  }
  if (length < FOLDER_HEADER_SIZE) {
    result->length_fault = 1;
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld is shorter than the %d-byte header", length,
                FOLDER_HEADER_SIZE);
    return CHECK_DAMAGED;
  }
  if ((length - FOLDER_HEADER_SIZE) % PAGE_SIZE != 0) {
    result->length_fault = 1;
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld is not the header plus whole pages", length);
    return CHECK_DAMAGED;
  }
  if (image.slots > MOST_SLOTS) {
    result->length_fault = 1;
    set_message(result->message, CHECK_MESSAGE_SIZE, "length %ld holds more than %ld records", length, MOST_SLOTS);
    return CHECK_DAMAGED;
  }
  FolderHeader folder;
  memcpy(&folder, image.bytes.data(), sizeof folder);
  result->task_count = folder.task_count;
  if (image.slots == 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "no header record (the file holds no pages)");
    return CHECK_DAMAGED;
  }
  if (!(slot_flag(image, 0) & RECORD_IN_USE)) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "header record 0 is not in use");
    return CHECK_DAMAGED;
  }
  int live = 0;
  for (long n = 1; n < image.slots; ++n) {
    if (!(slot_flag(image, n) & RECORD_IN_USE)) continue;
    if (n > HIGHEST_LINKABLE_RECORD) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "live record %ld is beyond the %d a folder can list", n,
                  HIGHEST_LINKABLE_RECORD);
      return CHECK_DAMAGED;
    }
    ++live;
  }
  result->live_tasks = live;
  if (folder.task_count != live) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "task_count %d but %d live tasks", folder.task_count, live);
    return CHECK_DAMAGED;
  }
  TaskRecord header;
  slot_body(image, 0, &header);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k)
    if (check_list(image, header, k, live, result) != 0) return CHECK_DAMAGED;
  return CHECK_SOUND;
}

static void clear_result(FolderCheck *result) {
  memset(result, 0, sizeof *result);
  result->outcome = CHECK_SOUND;
}

CheckOutcome check_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  clear_result(result);
  int fd = file_open(directory, file_name, OPEN_READ);
  if (fd < 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "%s", failure_text(file_last_failure()));
    return result->outcome = CHECK_UNREADABLE;
  }
  long length = file_size(fd);
  FolderImage image;
  image.slots = 0;
  if (length >= 0) {
    // Never more than the largest addressable folder is read.
    long wanted = std::min(length, FOLDER_HEADER_SIZE + MOST_SLOTS / TASK_RECORDS_PER_PAGE * PAGE_SIZE + PAGE_SIZE);
    image.bytes.resize(wanted);
    long got = 0;
    if (file_seek(fd, 0, 0) != 0) got = -1;
    while (got >= 0 && got < wanted) {
      long n = file_read(fd, image.bytes.data() + got, wanted - got);
      if (n <= 0) {
        if (n < 0) got = -1;
        break;
      }
      got += n;
    }
    if (got != wanted) length = -1;
  }
  file_close(fd);
  if (length < 0) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "cannot be read");
    return result->outcome = CHECK_UNREADABLE;
  }
  if (length >= FOLDER_HEADER_SIZE) image.slots = (length - FOLDER_HEADER_SIZE) / PAGE_SIZE * TASK_RECORDS_PER_PAGE;
  return result->outcome = check_image(image, length, result);
}

// Opens the folder as the open folder for the rebuild, restoring whatever
// folder state the caller had afterwards.
static CheckOutcome rebuild_file(const char *directory, const char *file_name, FolderCheck *result) {
  std::string base(file_name);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);

  RecordFile *saved_file = open_folder_file;
  FolderHeader saved_header = folder_header;
  int saved_record = current_record;

  RecordFile *file = record_file_open(directory, base.c_str(), FOLDER_EXTENSION, TASK_BODY_SIZE, FOLDER_HEADER_SIZE,
                                      &folder_header, TASK_RECORDS_PER_PAGE, TASK_CACHE_PAGES);
  CheckOutcome outcome = CHECK_SOUND;
  if (!file) {
    set_message(result->message, CHECK_MESSAGE_SIZE, "%s", failure_text(file_last_failure()));
    outcome = CHECK_UNREADABLE;
  } else {
    open_folder_file = file;
    bool ok = true;
    TaskRecord header;
    if (record_file_slot_count(file) == 0) {
      // A file without pages gets a fresh header record.
      init_header_record(&header);
      ok = record_file_allocate(file) == 0 && record_file_write(file, 0, &header, KEEP_FLAG) != -1;
    } else {
      int flag = record_file_read(file, 0, &header);
      if (flag == -1) ok = false;
      else if (!(flag & RECORD_IN_USE)) ok = record_file_write(file, 0, &header, flag | RECORD_IN_USE) != -1;
    }
    if (ok && rebuild_folder_lists() < 0) ok = false;
    if (record_file_close(file) != 0) ok = false;
    if (!ok) {
      set_message(result->message, CHECK_MESSAGE_SIZE, "the rebuild could not be written");
      outcome = CHECK_UNREADABLE;
    }
  }
  open_folder_file = saved_file;
  folder_header = saved_header;
  current_record = saved_record;
  return outcome;
}

CheckOutcome repair_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  CheckOutcome outcome = check_folder_file(directory, file_name, result);
  if (outcome != CHECK_DAMAGED) return outcome;
  if (result->length_fault) return outcome;
  if (rebuild_file(directory, file_name, result) != CHECK_SOUND) return result->outcome = CHECK_UNREADABLE;
  return check_folder_file(directory, file_name, result);
}

CheckOutcome set_aside_folder_file(const char *directory, const char *file_name, FolderCheck *result) {
  std::string base(file_name);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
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
    set_message(result->message, CHECK_MESSAGE_SIZE, "not set aside: %s", failure_text(file_last_failure()));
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
    set_message(message, message_size, "%s", failure_text(file_last_failure()));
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
