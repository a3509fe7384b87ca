// The data directory's limits and the operations through which every file of
// the program is named, opened and deleted. Paths are directory "/" name "."
// extension; the platform layer turns the CP437 name into UTF-8 and finds it
// case-insensitively.
#include "store/file_names.h"

#include <cstdarg>
#include <cstring>

#include "store/text_helpers.h"

const unsigned char MEMO_NAME_ALPHABET[65] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
    'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
    'W', 'X', 'Y', 'Z', '~', '`', '!', '@', '#', '$', '%', '^', '&', '(', ')', '_',
    '-', '{', '}', 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
    0x99, 0x9A, 0};


bool data_directory_fits(const char *directory) {
  return directory && strlen(directory) <= DATA_DIRECTORY_SIZE - 1;
}

int build_path(char *out, ...) {
  va_list parts;
  va_start(parts, out);
  size_t length = 0;
  int result = 0;
  for (const char *part = va_arg(parts, const char *); part; part = va_arg(parts, const char *)) {
    size_t n = strlen(part);
    if (length + n > PATH_BUFFER_SIZE - 1) {
      result = -1;
      break;
    }
    memcpy(out + length, part, n);
    length += n;
  }
  va_end(parts);
  out[result == 0 ? length : 0] = '\0';
  return result;
}

void data_file_name(char *out, size_t size, const char *name, const char *extension) {
  snprintf(out, size, "%s.%s", name, extension);
}

// "NAME.EXT" for the platform open, refused when directory/NAME.EXT would
// not fit a composed path.
static int compose_file_name(char *out, const char *directory, const char *name,
                             const char *extension) {
  char full[PATH_BUFFER_SIZE];
  if (build_path(full, directory, "/", name, ".", extension, nullptr) != 0) return -1;
  return build_path(out, name, ".", extension, nullptr);
}

int open_data_file(const char *directory, const char *name, const char *extension, int mode) {
  char file_name[PATH_BUFFER_SIZE];
  if (compose_file_name(file_name, directory, name, extension) != 0) return -1;
  return file_open(directory, file_name, mode);
}

int delete_data_file(const char *directory, const char *name, const char *extension) {
  char file_name[PATH_BUFFER_SIZE];
  if (compose_file_name(file_name, directory, name, extension) != 0) return -1;
  return file_delete(directory, file_name);
}

int remove_data_file(const char *directory, const char *name, const char *extension) {
  if (delete_data_file(directory, name, extension) == 0) return 0;
  return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
}

bool data_file_present(const char *directory, const char *name, const char *extension) {
  int fd = open_data_file(directory, name, extension, OPEN_READ);
  if (fd < 0) return file_last_failure() != OPEN_FAILED_MISSING;
  file_close(fd);
  return true;
}

int copy_held_file(int source_fd, const char *directory, const char *name, const char *extension) {
  int out = open_data_file(directory, name, extension, OPEN_REWRITE);
  if (out < 0) return -1;
  static char buffer[1 << 16];
  bool ok = true;
  for (long at = 0;;) {
    long got = file_read_at(source_fd, at, buffer, sizeof buffer);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (file_write(out, buffer, got) != got) {
      ok = false;
      break;
    }
    at += got;
  }
  if (ok && file_sync(out) != 0) ok = false;
  if (file_close(out) != 0) ok = false;
  return ok ? 0 : -1;
}

int create_new_data_file(const char *directory, const char *name, const char *extension) {
  char file_name[PATH_BUFFER_SIZE];
  if (compose_file_name(file_name, directory, name, extension) != 0) return -1;
  return file_create_new(directory, file_name);
}

bool data_file_listed(ListedDataFiles *files, const char *name) {
  if (!files->searched) {
    files->names = find_files(files->directory, (std::string("*.") + files->extension).c_str());
    files->searched = true;
  }
  char file_name[PATH_BUFFER_SIZE];
  data_file_name(file_name, sizeof file_name, name, files->extension);
  return name_listed(files->names, file_name);
}

constexpr int ENVIRONMENT_WORK_SIZE = 80;  // an entry is cut to 79 characters
constexpr int ENVIRONMENT_VALUE_SIZE = 180;

// Set by get_environment_value when the matching entry was cut to fit the
// work buffer, so that open_on_path can drop the cut last directory.
static int environment_value_cut = 0;

const char *get_environment_value(const char *name, char **environment) {
  static char value[ENVIRONMENT_VALUE_SIZE];
  if (!name || !environment) return nullptr;
  for (char **entry = environment; *entry; ++entry) {
    char work[ENVIRONMENT_WORK_SIZE];
    size_t length = strlen(*entry);
    int cut = length > ENVIRONMENT_WORK_SIZE - 1;
    if (cut) length = ENVIRONMENT_WORK_SIZE - 1;
    memcpy(work, *entry, length);
    work[length] = '\0';
    char *start = work;
    while (*start == ' ' || *start == '=') ++start;
    char *end = start;
    while (*end && *end != ' ' && *end != '=') ++end;
    const char *rest = *end ? end + 1 : end;
    *end = '\0';
    if (strcmp(start, name) != 0) continue;
    strcpy(value, rest);  // at most 79 characters
    environment_value_cut = cut;
    return value;
  }
  return nullptr;
}

// Opens one candidate. The platform open decides whether the file can be
// opened (present, not held by another copy); the stream itself comes from
// the standard library.
static FILE *open_candidate(const char *directory, const char *file_name) {
  char path[PATH_BUFFER_SIZE];
  if (build_path(path, directory, "/", file_name, nullptr) != 0) return nullptr;
  int fd = file_open_path(path, OPEN_READ);
  if (fd < 0) return nullptr;
  FILE *stream = fopen(path, "rb");
  file_close(fd);
  return stream;
}

static int is_path_separator(char c) { return c == ':' || c == ';' || c == ' '; }

FILE *open_on_path(const char *fallback_directory, const char *file_name, char **environment) {
  const char *value = get_environment_value("PATH", environment);
  if (value) {
    char list[ENVIRONMENT_VALUE_SIZE];
    strcpy(list, value);
    // A cut entry may end in a truncated directory name, which could name
    // some other directory: leave that last piece out.
    if (environment_value_cut) {
      char *last = list + strlen(list);
      while (last > list && !is_path_separator(last[-1])) --last;
      *last = '\0';
    }
    char *piece = list;
    while (*piece) {
      char *end = piece;
      while (*end && !is_path_separator(*end)) ++end;
      int more = *end != '\0';
      *end = '\0';
      if (end > piece) {
        FILE *stream = open_candidate(piece, file_name);
        if (stream) return stream;
      }
      piece = more ? end + 1 : end;
    }
  }
  return open_candidate(fallback_directory, file_name);
}

int is_name_character(unsigned char c) {
  if (c >= '0' && c <= '9') return 1;
  if (c >= 'A' && c <= 'Z') return 1;
  if (c >= 'a' && c <= 'z') return 1;
  return strchr("-_~!@#$", c) != nullptr && c != '\0';
}

int check_file_name(const char *name, char *offending) {
  // The whole name is checked (trailing white space aside), not only a
  // leading part, so no separator can slip through behind it.
  size_t length = trimmed_length(name);
  for (size_t i = 0; i < length; ++i) {
    if (is_name_character(static_cast<unsigned char>(name[i]))) continue;
    *offending = name[i];
    return 0;
  }
  return 1;
}

const char *memo_file_name(const char *folder_code, uint32_t task_number) {
  static char name[9];
  // Folder codes are three capital letters. A damaged code (from a damaged
  // folder header) must not put a path separator, a dot or a NUL into the
  // name: such characters become '_', which no real code contains.
  bool ended = false;
  for (int i = 0; i < 3; ++i) {
    char c = ended ? '\0' : folder_code[i];
    if (c == '\0') ended = true;
    name[i] = (c >= 'A' && c <= 'Z') ? c : '_';
  }
  for (int digit = 0; digit < 5; ++digit) {
    name[7 - digit] = static_cast<char>(MEMO_NAME_ALPHABET[task_number & 63]);
    task_number >>= 6;
  }
  name[8] = '\0';
  return name;
}
