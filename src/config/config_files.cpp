// TSK.CFG holds the user's settings and lives in memory for the whole run;
// SYS.CFG holds the counters and is re-read and rewritten under an exclusive
// open every time a number is handed out, so two copies of the program on one
// data directory never hand out the same number.
//
// Neither file is ever truncated in place: a new TSK.CFG (and a missing
// SYS.CFG) is written whole under a scratch name, synced and renamed over the
// old one, and a counter change overwrites SYS.CFG's 18 bytes with one
// positioned write. A crash or a full disk thus leaves the old contents, never
// an empty file that would hand out folder code AAA or task number 1 again.
#include "config/config_files.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"



static const char CONFIG_NAME[] = "TSK";
static const char COUNTER_NAME[] = "SYS";
static const char CONFIG_EXTENSION[] = "CFG";

constexpr uint16_t COUNTER_STAMP = 302;
constexpr int PRINTER_CODE_WIDTH = 20;
// A counter that another copy holds is retried this often, this far apart.
constexpr int COUNTER_TRIES = 5;
constexpr long COUNTER_RETRY_MS = 20;

// Copies `text` into a field of `width` characters plus NUL, padding with blanks.
static void set_padded(char *field, const char *text, int width) {
  int n = static_cast<int>(strlen(text));
  if (n > width) n = width;
  memcpy(field, text, n);
  memset(field + n, ' ', width - n);
  field[width] = '\0';
}

void default_configuration(ConfigRecord *record) {
  memset(record, 0, sizeof *record);
  set_padded(record->compressed_print_code, "1B 0F", 20);
  set_padded(record->normal_print_code, "1B 49 00", 20);
  memcpy(record->next_folder_code, "AAA", 4);
  set_padded(record->primary_dialing_prefix, "ATDT", 10);
  set_padded(record->secondary_dialing_prefix, "", 10);
  set_padded(record->hangup_sequence, "ATH", 10);
  record->default_sort_order = 0;
  record->default_display_format = 2;
  record->start_of_week = 0;
}

// Reads up to `count` bytes, as many as the file holds. Bytes read or -1.
static long read_fully(int fd, void *buffer, long count) {
  long total = 0;
  while (total < count) {
    long n = file_read(fd, static_cast<char *>(buffer) + total, count - total);
    if (n < 0) return -1;
    if (n == 0) break;
    total += n;
  }
  return total;
}

// Puts a new NAME.CFG of `count` bytes in place, written beside the old one
// and renamed over it, so readers find the old file or the new one. 0, or -1
// with the old file untouched.
static int replace_file(const char *directory, const char *name, const void *bytes, long count) {
  std::string file = std::string(name) + "." + CONFIG_EXTENSION;
  return file_write_new(directory, file.c_str(), bytes, count);
}

static void initial_counters(CounterFile *file) {
  memset(file, 0, sizeof *file);
  file->stamp = COUNTER_STAMP;
}

ConfigLoad load_configuration(const char *directory, ConfigRecord *settings) {
  ConfigLoad result = CONFIG_LOADED;
  int fd = open_data_file(directory, CONFIG_NAME, CONFIG_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    // A short file is taken as far as it goes; the rest stays zero.
    memset(settings, 0, sizeof *settings);
    long got = read_fully(fd, settings, sizeof *settings);
    file_close(fd);
    if (got < 0) {
      default_configuration(settings);
      return CONFIG_UNREADABLE;
    }
  } else {
    default_configuration(settings);
    // Only a missing file is created: one that exists but cannot be opened
    // now (held by another program, no access) keeps the user's settings,
    // and its folder code is unknown, so nothing may go on to hand one out.
    if (file_last_failure() != OPEN_FAILED_MISSING) return CONFIG_UNREADABLE;
    if (save_configuration(directory, settings) != 0) result = CONFIG_NOT_SAVED;
  }

  fd = open_data_file(directory, COUNTER_NAME, CONFIG_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
  } else if (file_last_failure() == OPEN_FAILED_MISSING) {
    CounterFile fresh;
    initial_counters(&fresh);
    if (replace_file(directory, COUNTER_NAME, &fresh, sizeof fresh) != 0) result = CONFIG_NOT_SAVED;
  }

  if (update_counter(directory, +1, COUNTER_START) == COUNTER_FAILED) result = CONFIG_NOT_SAVED;
  return result;
}

// A folder code as a number, -1 when it is not three letters.
static int folder_code_value(const char *code) {
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    if (code[i] < 'A' || code[i] > 'Z') return -1;
    value = value * 26 + (code[i] - 'A');
  }
  return value;
}

// Another program (worklark-import) may have created folders since TSK.CFG
// was read: its advance of the next folder code on disk is kept, so no code
// is handed out twice.
static void keep_latest_folder_code(const char *directory, ConfigRecord *record) {
  int fd = open_data_file(directory, CONFIG_NAME, CONFIG_EXTENSION, OPEN_READ);
  if (fd < 0) return;
  ConfigRecord disk;
  long got = read_fully(fd, &disk, sizeof disk);
  file_close(fd);
  if (got != static_cast<long>(sizeof disk)) return;
  if (folder_code_value(disk.next_folder_code) > folder_code_value(record->next_folder_code))
    memcpy(record->next_folder_code, disk.next_folder_code, 3);
}

int save_configuration(const char *directory, const ConfigRecord *settings) {
  ConfigRecord saved = *settings;
  keep_latest_folder_code(directory, &saved);
  return replace_file(directory, CONFIG_NAME, &saved, sizeof saved);
}

// Advances a code of three letters like a base-26 number, "A" to "Z"; a carry
// out of the first letter is dropped (ZZZ is followed by AAA).
static void advance_folder_code(char *code) {
  for (int i = 2; i >= 0; --i) {
    if (code[i] < 'Z') {
      ++code[i];
      return;
    }
    code[i] = 'A';
  }
}

int take_folder_code(const char *directory, ConfigRecord *settings, char code[4]) {
  keep_latest_folder_code(directory, settings);
  char *next = settings->next_folder_code;
  // A damaged TSK.CFG may hold anything here; a folder code must be three
  // letters because it prefixes the folder's memo file names.
  for (int i = 0; i < 3; ++i)
    if (next[i] < 'A' || next[i] > 'Z') next[i] = 'A';
  next[3] = '\0';
  memcpy(code, next, 4);
  advance_folder_code(next);
  // The code stays advanced in memory even when the save fails: a code that
  // may have reached the disk is skipped rather than given twice. Saved as
  // it is: after ZZZ comes AAA, which is behind the code on disk.
  if (replace_file(directory, CONFIG_NAME, settings, sizeof *settings) == 0) return 0;
  code[0] = '\0';
  return -1;
}

int take_folder_code_from(void *source, char code[4]) {
  const FolderCodeSource *codes = static_cast<const FolderCodeSource *>(source);
  return take_folder_code(codes->directory, codes->settings, code);
}

static uint32_t *counter_field(CounterFile *file, CounterId counter) {
  switch (counter) {
    case COUNTER_TASK: return &file->task_number_counter;
    case COUNTER_RESOURCE: return &file->resource_number_counter;
    case COUNTER_START: return &file->start_counter;
  }
  return nullptr;
}

// One open, read, change, write, close of SYS.CFG.
static uint32_t update_counter_once(const char *directory, int mode, CounterId counter) {
  int fd = open_data_file(directory, COUNTER_NAME, CONFIG_EXTENSION, OPEN_UPDATE);
  if (fd < 0) return COUNTER_FAILED;
  CounterFile file;
  if (read_fully(fd, &file, sizeof file) != static_cast<long>(sizeof file)) {
    file_close(fd);
    return COUNTER_FAILED;
  }
  uint32_t *value = counter_field(&file, counter);
  if (!value) {
    file_close(fd);
    return COUNTER_FAILED;
  }
  if (mode < 0) --*value;
  else if (mode > 0) ++*value;
  *value &= COUNTER_MASK;
  // One positioned write over the old bytes: the file never gets shorter.
  bool written = file_write_at(fd, 0, &file, sizeof file) == static_cast<long>(sizeof file);
  if (file_close(fd) != 0) written = false;
  if (!written) return COUNTER_FAILED;
  return *value;
}

uint32_t update_counter(const char *directory, int mode, CounterId counter) {
  for (int attempt = 1; attempt <= COUNTER_TRIES; ++attempt) {
    uint32_t value = update_counter_once(directory, mode, counter);
    if (value != COUNTER_FAILED) return value;
    if (attempt < COUNTER_TRIES) clock_delay_ms(COUNTER_RETRY_MS);
  }
  return COUNTER_FAILED;
}

uint32_t next_task_number(const char *directory, int mode) { return update_counter(directory, mode, COUNTER_TASK); }
uint32_t next_resource_number(const char *directory, int mode) {
  return update_counter(directory, mode, COUNTER_RESOURCE);
}

static int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Each blank-separated group of hexadecimal digits is one byte; only its last
// two digits count (the value is kept in 8 bits). Anything that is not a digit
// ends a group like a blank. The field is at most 20 characters long.
int printer_code_bytes(const char *code, unsigned char *out, int max) {
  int count = 0;
  int value = 0;
  bool in_group = false;
  for (int i = 0; i < PRINTER_CODE_WIDTH && code[i] != '\0'; ++i) {
    int digit = hex_digit_value(code[i]);
    if (digit >= 0) {
      value = ((value << 4) + digit) & 0xFF;
      in_group = true;
      continue;
    }
    if (in_group && count < max) out[count++] = static_cast<unsigned char>(value);
    in_group = false;
    value = 0;
  }
  if (in_group && count < max) out[count++] = static_cast<unsigned char>(value);
  return count;
}

int is_printer_code_text(const char *text) {
  for (int i = 0; i < PRINTER_CODE_WIDTH && text[i] != '\0'; ++i) {
    char c = text[i];
    if (c != ' ' && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'F')) return 0;
  }
  return 1;
}
