// The directory name cache behind case-insensitive opens.
#include "platform/directory_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

namespace directory_names {

std::string join_path(const char *directory, const std::string &disk_name) {
  std::string path = directory ? directory : "";
  if (path.empty()) return disk_name;
  path += '/';
  path += disk_name;
  return path;
}

bool comparable_name(const char *disk, std::string &upper) {
  if (!utf8_to_cp437(disk, upper)) return false;
  upper_ascii(upper);
  return true;
}

namespace {

// True when `disk_name` in the directory open as `dfd` is a symbolic link.
bool entry_is_link(int dfd, const struct dirent *e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_LNK;
  struct stat st;
  return fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The names of a directory by their comparable form, so that finding the
// entry that differs only in case costs a lookup instead of a scan of the
// whole directory. An inotify watch, set before the names were read, reports
// every entry created, removed or renamed since, by this process or by any
// other; the events are applied before each lookup, so the names are those a
// scan would read at that moment. Used only on local file systems, whose
// every change reaches the watch (a network share's changes made elsewhere
// would not); when the watch cannot be set or its queue overflows, the
// directory is scanned as before.
struct DirectoryNames {
  std::string directory;  // as the caller gave it
  dev_t device = 0;
  ino_t inode = 0;
  int watch = -1;        // the inotify instance, or -1
  bool current = false;  // false: the names must be read again
  unsigned long used = 0;
  std::unordered_map<std::string, std::vector<std::string>> names;  // comparable form -> disk names

  void add(const char *disk) {
    std::string key;
    if (!comparable_name(disk, key)) return;
    std::vector<std::string> &same = names[key];
    if (std::find(same.begin(), same.end(), disk) == same.end()) same.push_back(disk);
  }
  void remove(const char *disk) {
    std::string key;
    if (!comparable_name(disk, key)) return;
    auto it = names.find(key);
    if (it == names.end()) return;
    std::vector<std::string> &same = it->second;
    same.erase(std::remove(same.begin(), same.end(), disk), same.end());
    if (same.empty()) names.erase(it);
  }
  void close_watch() {
    if (watch >= 0) close(watch);
    watch = -1;
    current = false;
    names.clear();
  }
  // Applies the queued events; false when the names can no longer be trusted
  // (the queue overflowed, or the directory was removed or moved).
  bool apply_events() {
    alignas(struct inotify_event) char buffer[1 << 14];
    for (;;) {
      ssize_t n = read(watch, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN;
      if (n == 0) return false;
      for (ssize_t at = 0; at < n;) {
        const struct inotify_event *e = reinterpret_cast<const struct inotify_event *>(buffer + at);
        at += static_cast<ssize_t>(sizeof *e + e->len);
        if (e->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) return false;
        if (e->len == 0) continue;
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) add(e->name);
        if (e->mask & (IN_DELETE | IN_MOVED_FROM)) remove(e->name);
      }
    }
  }
  // Sets the watch and reads every name. False when either fails.
  bool read_all(const char *dir) {
    close_watch();
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return false;
    const uint32_t events =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    DIR *d = inotify_add_watch(watch, dir, events) >= 0 ? opendir(dir) : nullptr;
    if (!d) {
      close_watch();
      return false;
    }
    while (struct dirent *e = readdir(d)) add(e->d_name);
    closedir(d);
    current = true;
    return true;
  }
};

// File systems whose every change, whoever makes it, reaches an inotify watch.
bool watch_sees_all(int dfd) {
  struct statfs fs;
  if (fstatfs(dfd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

// A few directories are enough: the program works in its data directory.
const size_t WATCHED_DIRECTORIES = 4;
DirectoryNames watched[WATCHED_DIRECTORIES];
unsigned long lookups = 0;

// The current names of `dir`, or null when it cannot be watched (the caller
// then scans it).
DirectoryNames *names_of(const char *dir) {
  struct stat st;
  int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return nullptr;
  bool usable = fstat(dfd, &st) == 0 && watch_sees_all(dfd);
  close(dfd);
  if (!usable) return nullptr;
  DirectoryNames *slot = nullptr;
  for (DirectoryNames &w : watched)
    if (w.watch >= 0 && w.directory == dir) slot = &w;
  if (!slot) {
    slot = &watched[0];
    for (DirectoryNames &w : watched)
      if (w.used < slot->used) slot = &w;
    slot->close_watch();
    slot->directory = dir;
  }
  slot->used = ++lookups;
  // The path may name another directory now (renamed, or replaced).
  bool same = slot->watch >= 0 && slot->device == st.st_dev && slot->inode == st.st_ino;
  if (same && slot->current && slot->apply_events()) return slot;
  slot->device = st.st_dev;
  slot->inode = st.st_ino;
  if (slot->read_all(dir)) return slot;
  slot->directory.clear();
  return nullptr;
}

// Every entry of `dir` whose comparable form is `wanted`, and whether it is
// a link: from the watched names, else by a scan.
bool entries_named(const char *dir, const std::string &wanted,
                   std::vector<std::pair<std::string, bool>> &entries) {
  if (DirectoryNames *names = names_of(dir)) {
    auto it = names->names.find(wanted);
    if (it == names->names.end()) return true;
    for (const std::string &disk : it->second) {
      struct stat st;
      std::string path = join_path(dir, disk);
      entries.push_back({disk, lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)});
    }
    return true;
  }
  DIR *d = opendir(dir);
  if (!d) return false;
  std::string upper;
  while (struct dirent *e = readdir(d)) {
    if (strlen(e->d_name) < wanted.size()) continue;  // UTF-8 is never shorter
    if (!comparable_name(e->d_name, upper) || upper != wanted) continue;
    entries.push_back({e->d_name, entry_is_link(dirfd(d), e)});
  }
  closedir(d);
  return true;
}

// Counted for file_lookups_made.
unsigned long case_lookups = 0;

}  // namespace

bool resolve_case_insensitive(const char *directory, const char *name, std::string &found) {
  ++case_lookups;
  std::string wanted = name;
  upper_ascii(wanted);
  const char *dir = (directory && *directory) ? directory : ".";
  std::vector<std::pair<std::string, bool>> entries;
  if (!entries_named(dir, wanted, entries)) return false;
  bool any = false, found_link = false;
  for (const auto &[disk, link] : entries) {
    bool better = !any || (found_link && !link) || (found_link == link && disk < found);
    if (better) {
      found = disk;
      found_link = link;
    }
    any = true;
  }
  return any;
}

}  // namespace directory_names

unsigned long file_lookups_made() { return directory_names::case_lookups; }
