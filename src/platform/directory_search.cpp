// Directory search: the 8.3 names of a directory that match a DOS pattern
// (declared in file_io.h).
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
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

// An entry's name as a search compares it: CP437 upper case, at most the
// twelve characters of an 8.3 name, zero after its end.
struct SearchName {
  char text[16];
  size_t length;
};

// The pattern, upper-cased once a search. A pattern of "*" and then plain
// characters ("*.TSK", the common case) matches the names that end in those
// characters: no wildcard walk is needed.
struct SearchPattern {
  std::string text;
  std::string suffix;    // the plain characters after a leading "*"
  bool suffix_only;
  std::string no_extension;  // the pattern without a final ".*", or "" when it has none
  explicit SearchPattern(const char *pattern) : text(pattern ? pattern : "*") {
    upper_ascii(text);
    suffix_only = text.size() > 1 && text[0] == '*' && text.find_first_of("*?", 1) == std::string::npos;
    if (suffix_only) suffix = text.substr(1);
    size_t n = text.size();
    if (n >= 2 && text.compare(n - 2, 2, ".*") == 0) no_extension = text.substr(0, n - 2);
  }
};

// As on DOS, a pattern ending in ".*" also matches a name without extension.
bool pattern_match(const SearchPattern &pattern, const SearchName &name) {
  if (pattern.suffix_only)
    return name.length >= pattern.suffix.size() &&
           memcmp(name.text + name.length - pattern.suffix.size(), pattern.suffix.data(), pattern.suffix.size()) == 0;
  if (wildcard_match(pattern.text.c_str(), name.text)) return true;
  return !pattern.no_extension.empty() && !memchr(name.text, '.', name.length) &&
         wildcard_match(pattern.no_extension.c_str(), name.text);
}

// Eight characters, a dot and three: base 1-8, optional extension 1-3, one
// dot at most, no blanks; told by the name's length, its dots, where its
// last dot is and whether it has a blank.
bool is_8_3(size_t length, size_t dots, size_t dot, bool blank) {
  if (blank) return false;
  if (dots == 0) return length >= 1 && length <= 8;
  size_t ext = length - dot - 1;
  return dots == 1 && dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

bool fits_8_3(const SearchName &name) {
  size_t dots = 0, dot = 0;
  bool blank = false;
  for (size_t i = 0; i < name.length; ++i) {
    blank |= name.text[i] == ' ';
    if (name.text[i] == '.') {
      ++dots;
      dot = i;
    }
  }
  return is_8_3(name.length, dots, dot, blank);
}

// Each byte's upper case and its kind: a table look-up a character, no tests.
constexpr unsigned char BYTE_OUTSIDE = 1;  // not printable ASCII
constexpr unsigned char BYTE_BLANK = 2;
constexpr unsigned char BYTE_DOT = 4;
struct ByteTables {
  unsigned char upper[256];
  unsigned char kind[256];
  constexpr ByteTables() : upper(), kind() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      kind[c] = c < 0x20 || c >= 0x7F ? BYTE_OUTSIDE : c == ' ' ? BYTE_BLANK : c == '.' ? BYTE_DOT : 0;
    }
  }
};
constexpr ByteTables BYTE_TABLES;

// The CP437 upper-case form of an on-disk name, when it has one and it fits
// 8.3. A directory search asks this of every entry, so a name of printable
// ASCII, which reads the same in CP437, is taken byte for byte.
bool listable_name(const char *disk, SearchName *name) {
  constexpr size_t LONGEST_8_3 = 12;
  memset(name->text, 0, sizeof name->text);
  size_t length = 0, dot = 0, dots = 0;
  unsigned char kinds = 0;
  for (; disk[length] && length < LONGEST_8_3; ++length) {
    unsigned char c = static_cast<unsigned char>(disk[length]);
    unsigned char kind = BYTE_TABLES.kind[c];
    kinds |= kind;
    if (kind & BYTE_DOT) {
      ++dots;
      dot = length;
    }
    name->text[length] = static_cast<char>(BYTE_TABLES.upper[c]);
  }
  name->length = length;
  // Printable ASCII: the 8.3 test on what the loop saw.
  if (!(kinds & BYTE_OUTSIDE) && !disk[length]) return is_8_3(length, dots, dot, kinds & BYTE_BLANK);
  // Not printable ASCII, or longer than any 8.3 name in ASCII: UTF-8 may
  // still spell one.
  std::string upper;
  if (!comparable_name(disk, upper) || upper.size() > LONGEST_8_3 || upper.find('\0') != std::string::npos)
    return false;
  memset(name->text, 0, sizeof name->text);
  memcpy(name->text, upper.data(), upper.size());
  name->length = upper.size();
  return fits_8_3(*name);
}

// Calls take(name, dfd, entry) for every entry of `directory` whose name, as
// CP437 upper case, fits 8.3 and matches `pattern`. The entries are read
// with getdents64 into a large buffer: few system calls, nothing allocated
// an entry. False when the directory cannot be read.
template <typename Take>
bool scan_matching(const char *directory, const char *pattern, Take take) {
  SearchPattern pat(pattern);
  const char *dir = (directory && *directory) ? directory : ".";
  int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  constexpr size_t BUFFER_SIZE = 64 * 1024;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[BUFFER_SIZE]);  // aligned for the entries
  if (!buffer) {
    close(dfd);
    return false;
  }
  SearchName name;
  bool read_whole = true;
  for (;;) {
    ssize_t n = getdents64(dfd, buffer.get(), BUFFER_SIZE);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_whole = n == 0;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const struct dirent64 *e = reinterpret_cast<const struct dirent64 *>(buffer.get() + at);
      at += e->d_reclen;
      if (!listable_name(e->d_name, &name)) continue;
      if (pattern_match(pat, name)) take(name, dfd, e);
    }
  }
  close(dfd);
  return read_whole;
}

EntryKind entry_kind(int dfd, const struct dirent64 *e) {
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

// An 8.3 name (at most 12 bytes, none zero) as one 128-bit number, its
// bytes most significant first and zeros after its end: the numbers order
// as the names do by byte value, and sorting thousands of them costs little.
using PackedName = unsigned __int128;

uint64_t big_endian_word(const char *bytes) {
  uint64_t word;
  memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

PackedName packed_name(const SearchName &name) {
  return static_cast<PackedName>(big_endian_word(name.text)) << 64 | big_endian_word(name.text + 8);
}

void put_big_endian_word(uint64_t word, char *bytes) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  memcpy(bytes, &word, 8);
}

ShortFileName short_name_of(PackedName packed) {
  char bytes[16];
  put_big_endian_word(static_cast<uint64_t>(packed >> 64), bytes);
  put_big_endian_word(static_cast<uint64_t>(packed), bytes + 8);
  ShortFileName name;
  memcpy(name.text, bytes, sizeof name.text);  // the 13th byte is a zero
  return name;
}

// Sorts packed names ascending, a byte at a time from the last (a radix
// sort): the directory gives its names in hash order, and a byte that is
// the same in every name (the extension, the padding) costs no pass.
// Byte `byte` of a packed name, counted from the least significant.
uint8_t packed_byte(const PackedName &name, int byte) {
  if constexpr (std::endian::native == std::endian::little) return reinterpret_cast<const uint8_t *>(&name)[byte];
  return static_cast<uint8_t>(name >> (8 * byte));
}

void sort_packed_names(std::vector<PackedName> &names) {
  constexpr int BYTES = sizeof(PackedName);
  std::vector<std::array<uint32_t, 256>> counts(BYTES);
  for (const PackedName &name : names)
    for (int byte = 0; byte < BYTES; ++byte) ++counts[byte][packed_byte(name, byte)];
  std::vector<PackedName> sorted(names.size());
  for (int byte = 0; byte < BYTES; ++byte) {
    std::array<uint32_t, 256> &count = counts[byte];
    if (std::find(count.begin(), count.end(), names.size()) != count.end()) continue;  // one value only
    uint32_t start = 0;
    for (uint32_t &slot : count) start += std::exchange(slot, start);
    for (const PackedName &name : names) sorted[count[packed_byte(name, byte)]++] = name;
    names.swap(sorted);
  }
}

// The regular files matching the pattern (a link to a regular file counts
// as one), as packed names in ascending order.
std::vector<PackedName> matching_files(const char *directory, const char *pattern) {
  std::vector<PackedName> found;
  scan_matching(directory, pattern, [&](const SearchName &name, int dfd, const struct dirent64 *e) {
    // Symlinks and unknown types are resolved with stat.
    if (e->d_type != DT_REG) {
      if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return;
      struct stat st;
      if (fstatat(dfd, e->d_name, &st, 0) < 0 || !S_ISREG(st.st_mode)) return;
    }
    found.push_back(packed_name(name));
  });
  sort_packed_names(found);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

std::vector<ShortFileName> find_short_files(const char *directory, const char *pattern) {
  std::vector<PackedName> found = matching_files(directory, pattern);
  std::vector<ShortFileName> names;
  names.reserve(found.size());
  for (PackedName name : found) names.push_back(short_name_of(name));
  return names;
}

std::vector<std::string> find_files(const char *directory, const char *pattern) {
  std::vector<PackedName> found = matching_files(directory, pattern);
  std::vector<std::string> names;
  names.reserve(found.size());
  for (PackedName packed : found) {
    ShortFileName name = short_name_of(packed);
    names.emplace_back(name.text);
  }
  return names;
}

bool name_listed(const std::vector<std::string> &found, const char *name) {
  std::string wanted = name ? name : "";
  upper_ascii(wanted);
  return std::binary_search(found.begin(), found.end(), wanted);
}

std::vector<DirectoryEntry> find_entries(const char *directory, const char *pattern) {
  std::vector<DirectoryEntry> entries;
  scan_matching(directory, pattern, [&](const SearchName &name, int dfd, const struct dirent64 *e) {
    entries.push_back({std::string(name.text, name.length), entry_kind(dfd, e)});
  });
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
    return a.name != b.name ? a.name < b.name : a.kind < b.kind;
  });
  return entries;
}
