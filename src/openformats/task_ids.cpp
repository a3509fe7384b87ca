// TASKIDS.CFG: a text file of lines. The first is "WORKLARK TASKIDS 1 " and
// the directory id; each further line is a task number, a blank and the
// outside id it arrived with. Lines are only ever appended (a later line for
// a number wins), so a crash can leave at most a last line without its line
// end, which is ignored.
#include "openformats/task_ids.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/random_bytes.h"
#include "store/file_names.h"

static const char HEADER[] = "WORKLARK TASKIDS 1 ";
static const int HELD_TRIES = 150;  // 3 seconds: an import holds it while it writes
static const long HELD_RETRY_MS = 20;
static const long TASK_IDS_LIMIT = 64L * 1024 * 1024;

static std::string file_name() { return std::string(TASK_IDS_NAME) + "." + TASK_IDS_EXTENSION; }

static bool is_hex_id(const std::string &text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// 32 hex digits from the system's random source; "" when it cannot be read.
static std::string random_id() {
  unsigned char bytes[16];
  if (random_bytes(bytes, sizeof bytes) != 0) return "";
  std::string id;
  char hex[3];
  for (unsigned char b : bytes) {
    snprintf(hex, sizeof hex, "%02x", b);
    id += hex;
  }
  return id;
}

// Makes a missing file: written under a scratch name and given its name only
// when nothing has it yet, so two programs that start together agree on
// one directory id; the directory is synced so that the name lasts (an id
// that a power cut takes back would give every task new ids). 0 (made, or
// made meanwhile by another) or -1.
static int make_file(const char *directory) {
  std::string id = random_id();
  if (id.empty()) return -1;
  std::string scratch;
  int fd = file_create_scratch(directory, file_name().c_str(), scratch);
  if (fd < 0) return -1;
  std::string text = HEADER + id + "\n";
  bool ok = file_write(fd, text.data(), static_cast<long>(text.size())) == static_cast<long>(text.size()) &&
            file_sync(fd) == 0;
  if (file_close(fd) != 0) ok = false;
  int renamed = ok ? file_rename_new(directory, scratch.c_str(), file_name().c_str()) : -1;
  if (renamed != 0) file_delete(directory, scratch.c_str());
  if (renamed == 0 && file_sync_directory(directory) != 0) return -1;
  return renamed >= 0 ? 0 : -1;
}

// Reads the whole file at `fd` into `ids`. False when it is damaged.
static bool read_ids(int fd, TaskIds *ids) {
  long size = file_size(fd);
  if (size < 0 || size > TASK_IDS_LIMIT) return false;
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && file_read_at(fd, 0, &text[0], size) != size) return false;
  size_t end = text.find('\n');
  if (end == std::string::npos || text.compare(0, sizeof HEADER - 1, HEADER) != 0) return false;
  ids->directory_id = text.substr(sizeof HEADER - 1, end - (sizeof HEADER - 1));
  ids->lines_end = static_cast<long>(end + 1);
  if (!is_hex_id(ids->directory_id)) return false;
  for (size_t at = end + 1; at < text.size();) {
    size_t line_end = text.find('\n', at);
    if (line_end == std::string::npos) break;  // cut short by a crash: never confirmed
    ids->lines_end = static_cast<long>(line_end + 1);
    std::string line = text.substr(at, line_end - at);
    at = line_end + 1;
    size_t blank = line.find(' ');
    char *rest = nullptr;
    unsigned long number = strtoul(line.c_str(), &rest, 10);
    if (blank == std::string::npos || blank == 0 || rest != line.c_str() + blank || number > 0xFFFFFFFFul) return false;
    ids->outside[static_cast<uint32_t>(number)] = line.substr(blank + 1);
  }
  return true;
}

int task_ids_open(const char *directory, TaskIds *ids, bool for_update, std::string *error) {
  ids->outside.clear();
  ids->directory_id.clear();
  ids->fd = -1;
  std::string name = file_name();
  for (int attempt = 0; attempt < HELD_TRIES; ++attempt) {
    int fd = file_open(directory, name.c_str(), for_update ? OPEN_UPDATE : OPEN_READ);
    if (fd >= 0) {
      if (!read_ids(fd, ids)) {
        file_close(fd);
        *error = name + " is damaged (it keeps the ids tasks have outside; restore it from a backup)";
        return -1;
      }
      ids->fd = fd;
      return 0;
    }
    OpenFailure failure = file_last_failure();
    if (failure == OPEN_FAILED_MISSING) {
      if (make_file(directory) != 0) {
        *error = name + " could not be made (it keeps the ids tasks have outside)";
        return -1;
      }
      continue;
    }
    if (failure != OPEN_FAILED_HELD) break;
    clock_delay_ms(HELD_RETRY_MS);
  }
  *error = name + (file_last_failure() == OPEN_FAILED_HELD ? " is in use by another program"
                                                            : " cannot be read (locked or unreadable)");
  return -1;
}

void task_ids_close(TaskIds *ids) {
  if (ids->fd >= 0) file_close(ids->fd);
  ids->fd = -1;
}

int task_ids_append(TaskIds *ids, const std::vector<std::pair<uint32_t, std::string>> &entries) {
  if (entries.empty()) return 0;
  if (ids->fd < 0) return -1;
  // The new lines go over a last line that a crash left without its end
  // (never confirmed); what of it is left after them stays without a line
  // end, and is passed over again when read.
  std::string text;
  for (const auto &entry : entries) text += std::to_string(entry.first) + " " + entry.second + "\n";
  if (file_write_at(ids->fd, ids->lines_end, text.data(), static_cast<long>(text.size())) !=
          static_cast<long>(text.size()) ||
      file_sync(ids->fd) != 0)
    return -1;
  ids->lines_end += static_cast<long>(text.size());
  for (const auto &entry : entries) ids->outside[entry.first] = entry.second;
  return 0;
}

bool keepable_id(const std::string &id) {
  if (id.empty() || id.size() > OUTSIDE_ID_LIMIT) return false;
  for (char c : id)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool is_uuid(const std::string &text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::string id_key(const std::string &id) {
  if (!is_uuid(id)) return id;
  std::string key = id;
  for (char &c : key)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

std::string own_uuid(const std::string &directory_id, uint32_t number) {
  const std::string &d = directory_id;
  // Version 4 and the RFC 4122 variant in their places; 88 random bits of
  // the directory and the 32 bits of the task number.
  static const char VARIANT[] = "89ab";
  char text[40];
  snprintf(text, sizeof text, "%.8s-%.4s-4%.3s-%c%.3s-%.4s%08x", d.c_str(), d.c_str() + 8, d.c_str() + 12,
           VARIANT[(d[15] - '0') & 3], d.c_str() + 16, d.c_str() + 19, number);
  return text;
}

std::string outside_uuid(const TaskIds &ids, uint32_t number) {
  auto it = ids.outside.find(number);
  if (it != ids.outside.end() && is_uuid(it->second)) return it->second;
  return own_uuid(ids.directory_id, number);
}

std::string outside_uid(const TaskIds &ids, uint32_t number) {
  auto it = ids.outside.find(number);
  if (it != ids.outside.end()) return it->second;
  return own_uuid(ids.directory_id, number);
}
