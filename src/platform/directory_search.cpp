// Directory search: the 8.3 names of a directory that match a DOS pattern
// (declared in file_io.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "platform/file_io.h"

using directory_names::comparable_name;

namespace {

// Wildcard match (* any run, ? one character) on upper-cased CP437 names.
bool wildcard_match(const char *p, const char *s) {
  const char *star = nullptr, *resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p && *p != '*' && *p == *s)) {
      p++, s++;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  return *p == 0;
}

// As on DOS, a pattern ending in ".*" also matches a name without extension.
bool pattern_match(const std::string &pattern, const std::string &name) {
  if (wildcard_match(pattern.c_str(), name.c_str())) return true;
  size_t n = pattern.size();
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return wildcard_match(pattern.substr(0, n - 2).c_str(), name.c_str());
  return false;
}

// Eight characters, a dot and three: base 1-8, optional extension 1-3, one
// dot at most, no blanks.
bool fits_8_3(const std::string &name) {
  if (name.find(' ') != std::string::npos) return false;
  size_t dot = name.find('.');
  if (dot == std::string::npos) return !name.empty() && name.size() <= 8;
  if (name.find('.', dot + 1) != std::string::npos) return false;
  size_t ext = name.size() - dot - 1;
  return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}


// The CP437 upper-case form of an on-disk name in `name`, when it has one
// and it fits 8.3. A directory search asks this of every entry, so a name of
// printable ASCII, which reads the same in CP437, is taken byte for byte.
bool listable_name(const char *disk, std::string &name) {
  constexpr size_t LONGEST_8_3 = 12;
  char upper[LONGEST_8_3];
  size_t length = 0;
  bool ascii = true;
  for (; disk[length]; ++length) {
    unsigned char c = static_cast<unsigned char>(disk[length]);
    if (c < 0x20 || c >= 0x7F) ascii = false;
    else if (length < LONGEST_8_3) upper[length] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  if (ascii) {
    if (length > LONGEST_8_3) return false;
    name.assign(upper, length);
  } else if (!comparable_name(disk, name)) {
    return false;
  }
  return fits_8_3(name);
}

// Calls take(name, dfd, entry) for every entry of `directory` whose name, as
// CP437 upper case, fits 8.3 and matches `pattern`. False when the directory
// cannot be read.
template <typename Take>
bool scan_matching(const char *directory, const char *pattern, Take take) {
  std::string pat = pattern ? pattern : "*";
  upper_ascii(pat);
  const char *dir = (directory && *directory) ? directory : ".";
  DIR *d = opendir(dir);
  if (!d) return false;
  int dfd = dirfd(d);
  std::string name;
  while (struct dirent *e = readdir(d)) {
    if (!listable_name(e->d_name, name)) continue;
    if (pattern_match(pat, name)) take(name, dfd, e);
  }
  closedir(d);
  return true;
}

EntryKind entry_kind(int dfd, const struct dirent *e) {
  unsigned char type = e->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) < 0) return ENTRY_OTHER;
    if (S_ISREG(st.st_mode)) type = DT_REG;
    else if (S_ISDIR(st.st_mode)) type = DT_DIR;
    else if (S_ISFIFO(st.st_mode)) type = DT_FIFO;
    else if (S_ISLNK(st.st_mode)) type = DT_LNK;
  }
  switch (type) {
    case DT_REG: return ENTRY_REGULAR;
    case DT_DIR: return ENTRY_DIRECTORY;
    case DT_FIFO: return ENTRY_FIFO;
    case DT_LNK: return ENTRY_LINK;
    default: return ENTRY_OTHER;
  }
}

// An 8.3 name (at most 12 bytes, none zero) as two numbers, its bytes most
// significant first and zeros after its end: the numbers order as the
// names do by byte value, and sorting thousands of them costs little.
struct PackedName {
  uint64_t high = 0, low = 0;
  static uint64_t big_endian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }
  static uint64_t word_of(const unsigned char *bytes) {
    uint64_t word;
    memcpy(&word, bytes, 8);
    return big_endian(word);
  }
  static void bytes_of(uint64_t word, char *bytes) {
    word = big_endian(word);
    memcpy(bytes, &word, 8);
  }
  explicit PackedName(const std::string &name) {
    unsigned char bytes[16] = {};
    memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
    high = word_of(bytes);
    low = word_of(bytes + 8);
  }
  std::string text() const {
    char bytes[16];
    bytes_of(high, bytes);
    bytes_of(low, bytes + 8);
    return std::string(bytes, strnlen(bytes, sizeof bytes));
  }
  bool operator<(const PackedName &other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
  bool operator==(const PackedName &other) const { return high == other.high && low == other.low; }
};

}  // namespace

std::vector<std::string> find_files(const char *directory, const char *pattern) {
  std::vector<PackedName> found;
  scan_matching(directory, pattern, [&](const std::string &name, int dfd, const struct dirent *e) {
    // Symlinks and unknown types are resolved with stat: a link to a regular
    // file counts as one.
    if (e->d_type != DT_REG) {
      if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return;
      struct stat st;
      if (fstatat(dfd, e->d_name, &st, 0) < 0 || !S_ISREG(st.st_mode)) return;
    }
    found.emplace_back(name);
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const PackedName &name : found) names.push_back(name.text());
  return names;
}

bool name_listed(const std::vector<std::string> &found, const char *name) {
  std::string wanted = name ? name : "";
  upper_ascii(wanted);
  return std::binary_search(found.begin(), found.end(), wanted);
}

std::vector<DirectoryEntry> find_entries(const char *directory, const char *pattern) {
  std::vector<DirectoryEntry> entries;
  scan_matching(directory, pattern, [&](const std::string &name, int dfd, const struct dirent *e) {
    entries.push_back({name, entry_kind(dfd, e)});
  });
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
    return a.name != b.name ? a.name < b.name : a.kind < b.kind;
  });
  return entries;
}
