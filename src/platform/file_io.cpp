// File services: exclusive opens, transfers, deletion and renames. The name
// cache is in directory_names.cpp, the search in directory_search.cpp, the
// fault countdowns in file_faults.cpp.
// Each open file carries an exclusive flock, standing in for "deny all
// sharing": a second copy of the program cannot open what the first holds.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/directory_names.h"
#include "platform/file_faults.h"

using namespace directory_names;
using namespace file_faults;

namespace {

OpenFailure last_failure = OPEN_FAILED_NONE;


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
  if (mode == OPEN_REWRITE && ((faults_armed && fault_due(truncate_countdown)) || ftruncate(fd, 0) < 0)) {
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

int file_identity(int fd, FileIdentity *identity) {
  struct stat st;
  if (fstat(fd, &st) < 0) return -1;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<int64_t>(st.st_size);
  identity->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return 0;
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

// Where scratch files get their numbers: the process id keeps two copies
// apart, the counter one copy's successive files.
unsigned scratch_counter = 0;

}  // namespace

// The entry a rename makes lives in the directory, so the directory is
// synced for it to last.
int file_sync_directory(const char *directory) {
  const char *dir = (directory && *directory) ? directory : ".";
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;  // an unreadable directory cannot be synced; the rename stands
  int rc = file_sync(fd);
  close(fd);
  return rc;
}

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
  if (rc == 0 && file_sync_directory(directory) != 0) {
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

int file_replace_took_place(const char *directory, const char *from) {
  bool exists;
  locate(directory, from, exists);
  return exists ? 0 : 1;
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

