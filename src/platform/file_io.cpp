// File services: exclusive opens, transfers, deletion and directory search.
// Each open file carries an exclusive flock, standing in for "deny all
// sharing": a second copy of the program cannot open what the first holds.
#include "platform/file_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace {

OpenFailure last_failure = OPEN_FAILED_NONE;

// Fault injection. Each countdown counts calls of its kind; the call that
// brings it to zero is the one that fails. `faults_armed` keeps the hot path
// at one branch while nothing is armed.
bool faults_armed = false;
int open_countdown = 0;
int read_countdown = 0;
int write_countdown = 0;
int short_read_countdown = 0;
int sync_countdown = 0;
int delete_countdown = 0;
int stop_countdown = 0;
int rename_countdown = 0;
long short_read_bytes = 0;

void rearm() {
  faults_armed = open_countdown > 0 || read_countdown > 0 || write_countdown > 0 ||
                 short_read_countdown > 0 || sync_countdown > 0 || delete_countdown > 0 || stop_countdown > 0 ||
                 rename_countdown > 0;
}

// Before a call that changes a file (write, sync, create, rename, delete):
// the n-th ends the process where it stands, as a kill at that moment would.
void stop_if_due() {
  if (stop_countdown > 0 && --stop_countdown == 0) _exit(FAULT_STOP_STATUS);
}

// Counts one call against a countdown; true when this call is the n-th.
bool fault_due(int &countdown) {
  if (countdown <= 0) return false;
  bool due = --countdown == 0;
  rearm();
  return due;
}

std::string join_path(const char *directory, const std::string &disk_name) {
  std::string path = directory ? directory : "";
  if (path.empty()) return disk_name;
  path += '/';
  path += disk_name;
  return path;
}

// True when `disk_name` in the directory open as `dfd` is a symbolic link.
bool entry_is_link(int dfd, const struct dirent *e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_LNK;
  struct stat st;
  return fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The CP437 upper-case form by which names are compared; false when the
// on-disk name has no CP437 spelling.
bool comparable_name(const char *disk, std::string &upper) {
  if (!utf8_to_cp437(disk, upper)) return false;
  upper_ascii(upper);
  return true;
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

// The on-disk (UTF-8) name in `directory` whose CP437 form equals `name`
// (CP437) after ASCII upper-casing. When several differ only in case, an
// entry that is not a link wins, then the lowest by byte value, so the
// choice does not depend on readdir order and a planted link never shadows
// the real file. Returns false when there is none (or the directory cannot
// be read).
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

OpenFailure failure_from_errno(int err) {
  return (err == ENOENT || err == ENOTDIR) ? OPEN_FAILED_MISSING : OPEN_FAILED_OTHER;
}

bool is_link(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why an open of `path` failed with `err`: O_NOFOLLOW reports a link as
// ELOOP, O_EXCL reports any existing entry (a link too) as EEXIST.
OpenFailure open_failure(const std::string &path, int err) {
  if ((err == ELOOP || err == EEXIST) && is_link(path)) return OPEN_FAILED_LINK;
  if (err == EEXIST) return OPEN_FAILED_EXISTS;
  return failure_from_errno(err);
}

int open_flags(int mode) {
  // O_NONBLOCK keeps a FIFO planted in the directory from hanging the open;
  // it is cleared again once the file is known to be regular. O_NOFOLLOW
  // refuses a name that is a link instead of writing where it points.
  int base = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  switch (mode) {
    case OPEN_READ: return base | O_RDONLY;
    case OPEN_UPDATE: return base | O_RDWR;
    case OPEN_REWRITE: return base | O_RDWR | O_CREAT;
    case OPEN_APPEND: return base | O_RDWR | O_CREAT | O_APPEND;
    default: return -1;
  }
}

// Takes the exclusive lock on a fresh descriptor; closes it on failure.
int lock_or_close(int fd) {
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc < 0 && errno == EINTR);
  if (rc == 0) return fd;
  last_failure = (errno == EWOULDBLOCK) ? OPEN_FAILED_HELD : OPEN_FAILED_OTHER;
  close(fd);
  return -1;
}

// Refuses anything but a regular file and makes the descriptor blocking.
int require_regular(int fd) {
  struct stat st;
  if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    close(fd);
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return fd;
}

// Open, check, lock and (for OPEN_REWRITE) empty, in that order, so that a
// file another copy holds is never truncated.
int open_locked(const std::string &path, int flags, int mode) {
  int fd;
  do fd = open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    last_failure = open_failure(path, errno);
    return -1;
  }
  if (require_regular(fd) < 0 || lock_or_close(fd) < 0) return -1;
  if (mode == OPEN_REWRITE && ftruncate(fd, 0) < 0) {
    close(fd);
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  last_failure = OPEN_FAILED_NONE;
  return fd;
}

// Full path of `name` in `directory`: the exact name when it exists, else a
// case-insensitive match, else the exact name (for creation). `exists` says
// whether the returned path named an existing entry when it was looked at.
std::string locate(const char *directory, const char *name, bool &exists) {
  std::string exact = join_path(directory, cp437_to_utf8(name));
  struct stat st;
  exists = true;
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::string found;
  if (errno == ENOENT && !std::strchr(name, '/') && resolve_case_insensitive(directory, name, found))
    return join_path(directory, found);
  exists = false;
  return exact;
}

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

}  // namespace

int file_open(const char *directory, const char *name, int mode) {
  if (faults_armed && (mode == OPEN_REWRITE || mode == OPEN_APPEND)) stop_if_due();
  if (faults_armed && fault_due(open_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  int flags = open_flags(mode);
  if (flags < 0 || !name) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  // Direct open first; the directory is scanned only when the name is missing.
  // Creating modes try without O_CREAT first so that an existing file whose
  // name differs in case is opened rather than shadowed by a new one.
  std::string exact = join_path(directory, cp437_to_utf8(name));
  int fd = open_locked(exact, flags & ~O_CREAT, mode);
  if (fd >= 0 || last_failure != OPEN_FAILED_MISSING) return fd;
  std::string found;
  if (!std::strchr(name, '/') && resolve_case_insensitive(directory, name, found)) {
    fd = open_locked(join_path(directory, found), flags & ~O_CREAT, mode);
    if (fd >= 0 || last_failure != OPEN_FAILED_MISSING) return fd;
  }
  if (!(flags & O_CREAT)) {
    last_failure = OPEN_FAILED_MISSING;
    return -1;
  }
  // Exclusive, so that nothing that appeared meanwhile (a link above all) is
  // followed or emptied; a file that appeared is opened as it is.
  fd = open_locked(exact, flags | O_EXCL, mode);
  if (fd < 0 && last_failure == OPEN_FAILED_EXISTS) fd = open_locked(exact, flags & ~O_CREAT, mode);
  return fd;
}

int file_open_path(const char *path, int mode) {
  if (faults_armed && fault_due(open_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  int flags = open_flags(mode) & ~O_NOFOLLOW;
  if (flags < 0 || !path) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return open_locked(path, flags, mode);
}

OpenFailure file_last_failure() { return last_failure; }

// Reads up to `count` bytes, at `offset` when it is not negative (one
// positioned read, the file position unchanged), else at the file position.
static long read_bytes(int fd, void *buffer, long count, long offset) {
  if (count < 0) return -1;
  if (faults_armed) {
    bool fail = fault_due(read_countdown);
    bool shorten = fault_due(short_read_countdown);
    if (fail) return -1;
    if (shorten && count > short_read_bytes) count = short_read_bytes;
  }
  char *p = static_cast<char *>(buffer);
  long done = 0;
  while (done < count) {
    size_t want = static_cast<size_t>(count - done);
    ssize_t n = offset < 0 ? read(fd, p + done, want) : pread(fd, p + done, want, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

long file_read(int fd, void *buffer, long count) { return read_bytes(fd, buffer, count, -1); }

long file_read_at(int fd, long offset, void *buffer, long count) {
  if (offset < 0) return -1;
  return read_bytes(fd, buffer, count, offset);
}

// Writes all `count` bytes, at `offset` when it is not negative (positioned
// writes, the file position unchanged), else at the file position.
static long write_bytes(int fd, const void *buffer, long count, long offset) {
  if (count < 0) return -1;
  if (faults_armed) stop_if_due();
  if (faults_armed && fault_due(write_countdown)) return -1;
  const char *p = static_cast<const char *>(buffer);
  long done = 0;
  while (done < count) {
    size_t left = static_cast<size_t>(count - done);
    ssize_t n = offset < 0 ? write(fd, p + done, left) : pwrite(fd, p + done, left, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) return -1;  // no progress: treat as a full device
    done += n;
  }
  return done;
}

long file_write(int fd, const void *buffer, long count) { return write_bytes(fd, buffer, count, -1); }

long file_write_at(int fd, long offset, const void *buffer, long count) {
  if (offset < 0) return -1;
  return write_bytes(fd, buffer, count, offset);
}

long file_seek(int fd, long offset, int whence) {
  int w;
  switch (whence) {
    case 0: w = SEEK_SET; break;
    case 1: w = SEEK_CUR; break;
    case 2: w = SEEK_END; break;
    default: return -1;
  }
  off_t r = lseek(fd, offset, w);
  return r < 0 ? -1 : static_cast<long>(r);
}

long file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) < 0) return -1;
  return static_cast<long>(st.st_size);
}

// Not retried on EINTR: on Linux the descriptor is gone either way.
int file_close(int fd) { return close(fd) == 0 ? 0 : -1; }

int file_sync(int fd) {
  if (faults_armed) stop_if_due();
  if (faults_armed && fault_due(sync_countdown)) return -1;
  int rc;
  do rc = fsync(fd);
  while (rc < 0 && errno == EINTR);
  return rc == 0 ? 0 : -1;
}

// The batch's descriptor is taken before the files are written: syncfs
// reports a write-back error of the file system that happened since the
// descriptor was opened, even one the kernel met before the call.
int file_begin_sync_batch(const char *directory) {
  const char *dir = (directory && *directory) ? directory : ".";
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) last_failure = failure_from_errno(errno);
  return fd;
}

int file_end_sync_batch(int batch) {
  if (batch < 0) return -1;
  if (faults_armed) stop_if_due();
  bool ok = !(faults_armed && fault_due(sync_countdown)) && syncfs(batch) == 0;
  close(batch);
  return ok ? 0 : -1;
}

namespace {

// Takes the same exclusive lock as an open on the file at `path` (a link is
// refused), checks that the name still refers to the locked file, and runs
// `act` while holding the lock. `act` returns 0, or -1 with errno set; a
// positive result passes through. The result, or -1.
template <typename Act>
int act_while_locked(const std::string &path, Act act) {
  int fd = open_locked(path, open_flags(OPEN_READ), OPEN_READ);
  if (fd < 0) return -1;
  struct stat held, now;
  int rc = -1;
  if (fstat(fd, &held) < 0 || lstat(path.c_str(), &now) < 0) {
    last_failure = failure_from_errno(errno);
  } else if (held.st_dev != now.st_dev || held.st_ino != now.st_ino) {
    last_failure = OPEN_FAILED_OTHER;  // replaced since it was opened
  } else if ((rc = act()) < 0) {
    last_failure = failure_from_errno(errno);
  } else {
    last_failure = OPEN_FAILED_NONE;
  }
  close(fd);
  return rc;
}

}  // namespace

int file_delete(const char *directory, const char *name) {
  if (faults_armed) stop_if_due();
  if (!name || (faults_armed && fault_due(delete_countdown))) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  bool exists;
  std::string path = locate(directory, name, exists);
  if (!exists) {
    last_failure = OPEN_FAILED_MISSING;
    return -1;
  }
  return act_while_locked(path, [&] { return unlink(path.c_str()); });
}

namespace {

// Makes a rename in `directory` durable: the entry itself lives in the
// directory, so the directory is synced too.
int sync_directory(const char *directory) {
  const char *dir = (directory && *directory) ? directory : ".";
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;  // an unreadable directory cannot be synced; the rename stands
  int rc = file_sync(fd);
  close(fd);
  return rc;
}

// Where scratch files get their numbers: the process id keeps two copies
// apart, the counter one copy's successive files.
unsigned scratch_counter = 0;

}  // namespace

// Renames `from` over `name` in one step, so readers see either the old or
// the new file, never a half-written one. The target is taken under the same
// exclusive lock as an open, so a file another process holds is not replaced;
// neither name may be a link, so a planted one is neither moved nor replaced.
// `held`: a descriptor through which the caller itself holds the target's
// lock (it must still bear the name), or -1 to take the lock here.
static int replace_file(const char *directory, const char *from, const char *name, int held) {
  if (faults_armed) stop_if_due();
  if (!from || !name) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  bool from_exists, target_exists;
  std::string from_path = locate(directory, from, from_exists);
  std::string target_path = locate(directory, name, target_exists);
  if (!from_exists) {
    last_failure = OPEN_FAILED_MISSING;
    return -1;
  }
  if (is_link(from_path)) {
    last_failure = OPEN_FAILED_LINK;
    return -1;
  }
  int fd = -1;
  if (held >= 0) {
    struct stat mine, now;
    if (!target_exists || fstat(held, &mine) < 0 || lstat(target_path.c_str(), &now) < 0 ||
        mine.st_dev != now.st_dev || mine.st_ino != now.st_ino) {
      last_failure = OPEN_FAILED_OTHER;  // the name no longer bears the file the caller holds
      return -1;
    }
  } else if (target_exists) {
    fd = open_locked(target_path, open_flags(OPEN_READ), OPEN_READ);
    if (fd < 0) return -1;
  }
  bool injected = faults_armed && fault_due(rename_countdown);
  int rc = !injected && rename(from_path.c_str(), target_path.c_str()) == 0 ? 0 : -1;
  last_failure = rc == 0 ? OPEN_FAILED_NONE : injected ? OPEN_FAILED_OTHER : failure_from_errno(errno);
  if (fd >= 0) close(fd);
  if (rc == 0 && sync_directory(directory) != 0) {
    rc = -1;  // renamed, but a power cut could still undo it
    last_failure = OPEN_FAILED_OTHER;
  }
  return rc;
}

int file_replace(const char *directory, const char *from, const char *name) {
  return replace_file(directory, from, name, -1);
}

int file_replace_held(const char *directory, const char *from, const char *name, int held) {
  if (held < 0) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return replace_file(directory, from, name, held);
}

int file_create_exclusive(const char *directory, const char *name) {
  if (faults_armed) stop_if_due();
  if (faults_armed && fault_due(open_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  if (!name) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  bool exists;
  std::string path = locate(directory, name, exists);
  if (exists) {
    last_failure = is_link(path) ? OPEN_FAILED_LINK : OPEN_FAILED_EXISTS;
    return -1;
  }
  return open_locked(path, open_flags(OPEN_UPDATE) | O_CREAT | O_EXCL, OPEN_UPDATE);
}

int file_create_listed_new(const char *directory, const char *name) {
  if (faults_armed && fault_due(open_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  if (!name || std::strchr(name, '/')) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return open_locked(join_path(directory, cp437_to_utf8(name)), open_flags(OPEN_UPDATE) | O_CREAT | O_EXCL,
                     OPEN_UPDATE);
}

int file_create_scratch(const char *directory, const char *name, std::string &scratch) {
  if (!name) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  // NAME.EXT.$$pppppnn: two dots, so never an 8.3 name a search would list.
  for (int attempt = 0; attempt < 100; attempt++) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".$$%u%02u", static_cast<unsigned>(getpid()), scratch_counter++ % 100);
    scratch = std::string(name) + suffix;
    int fd = file_create_exclusive(directory, scratch.c_str());
    if (fd >= 0 || last_failure != OPEN_FAILED_EXISTS) return fd;
  }
  return -1;
}

int file_write_new(const char *directory, const char *name, const void *data, long count) {
  std::string scratch;
  int fd = file_create_scratch(directory, name, scratch);
  if (fd < 0) return -1;
  bool written = file_write(fd, data, count) == count && file_sync(fd) == 0;
  bool closed = file_close(fd) == 0;
  if (written && closed && file_replace(directory, scratch.c_str(), name) == 0) return 0;
  OpenFailure why = written && closed ? last_failure : OPEN_FAILED_OTHER;
  file_delete(directory, scratch.c_str());
  last_failure = why == OPEN_FAILED_NONE ? OPEN_FAILED_OTHER : why;
  return -1;
}

int file_is_link(const char *directory, const char *name) {
  if (!name) return 0;
  bool exists;
  std::string path = locate(directory, name, exists);
  return exists && is_link(path) ? 1 : 0;
}

int directory_exists(const char *directory) {
  struct stat st;
  const char *dir = (directory && *directory) ? directory : ".";
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

namespace {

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

unsigned long file_lookups_made() { return case_lookups; }

bool name_listed(const std::vector<std::string> &found, const char *name) {
  std::string wanted = name ? name : "";
  upper_ascii(wanted);
  return std::binary_search(found.begin(), found.end(), wanted);
}

int file_create_new(const char *directory, const char *name) {
  if (faults_armed && fault_due(open_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  if (!name || std::strchr(name, '/')) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return open_locked(join_path(directory, cp437_to_utf8(name)), open_flags(OPEN_UPDATE) | O_CREAT | O_EXCL,
                     OPEN_UPDATE);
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

// The source is held under the same lock as an open while it is renamed,
// and must still be the file that was locked; the new name is never taken
// from anything that exists, in any case.
int file_rename_new(const char *directory, const char *name, const char *new_name) {
  if (!name || !new_name) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  bool exists, taken;
  std::string path = locate(directory, name, exists);
  std::string new_path = locate(directory, new_name, taken);
  if (!exists) {
    last_failure = OPEN_FAILED_MISSING;
    return -1;
  }
  if (taken) return 1;
  if (faults_armed && fault_due(rename_countdown)) {
    last_failure = OPEN_FAILED_OTHER;
    return -1;
  }
  return act_while_locked(path, [&] {
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno == EEXIST ? 1 : -1;
  });
}

char **process_environment() { return environ; }

std::string executable_directory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  char *slash = strrchr(path, '/');
  if (!slash) return "";
  *slash = 0;
  return path;
}

void fault_fail_nth_open(int n) {
  open_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_read(int n) {
  read_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_write(int n) {
  write_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_short_nth_read(int n, long bytes) {
  short_read_countdown = n > 0 ? n : 0;
  short_read_bytes = bytes > 0 ? bytes : 0;
  rearm();
}

void fault_fail_nth_sync(int n) {
  sync_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_delete(int n) {
  delete_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_stop_at_nth_change(int n) {
  stop_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_rename(int n) {
  rename_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_reset() {
  open_countdown = read_countdown = write_countdown = short_read_countdown = sync_countdown = delete_countdown = 0;
  stop_countdown = rename_countdown = 0;
  short_read_bytes = 0;
  rearm();
}
