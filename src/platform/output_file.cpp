// Whole output files. The scratch file is created beside the target so the
// final rename stays on one file system and is atomic; a link is resolved
// first so that the file it names is replaced, not the link.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"

// Writes all bytes to `fd` through the file layer (so tests can fail the
// n-th write). 0, or -1 with errno set.
static int write_all(int fd, const char *data, long count) {
  long done = 0;
  while (done < count) {
    long n = file_write(fd, data + done, count - done);
    if (n <= 0) {
      if (errno == 0) errno = EIO;
      return -1;
    }
    done += n;
  }
  return 0;
}

static int fail(const std::string &path, std::string *error) {
  *error = path + ": " + strerror(errno ? errno : EIO);
  return -1;
}

// Something other than a regular file: written in place, as it is.
static int write_in_place(const std::string &path, const char *data, long count, std::string *error) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(path, error);
  errno = 0;
  if (write_all(fd, data, count) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return fail(path, error);
  }
  return close(fd) == 0 ? 0 : fail(path, error);
}

int write_output_file(const std::string &path, const void *data, long count, std::string *error) {
  const char *bytes = static_cast<const char *>(data);
  std::string target = path;
  struct stat seen;
  bool exists = stat(path.c_str(), &seen) == 0;
  if (exists && !S_ISREG(seen.st_mode)) {
    if (S_ISDIR(seen.st_mode)) {
      errno = EISDIR;
      return fail(path, error);
    }
    return write_in_place(path, bytes, count, error);
  }
  if (exists) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return fail(path, error);
    target = resolved;
  }
  size_t slash = target.rfind('/');
  std::string scratch = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".wl-out-XXXXXX";
  int fd = mkostemp(&scratch[0], O_CLOEXEC);
  if (fd < 0) return fail(path, error);
  // mkostemp makes the file 0600; the result gets the old file's mode, or
  // what a new file gets under the user's umask.
  mode_t mode = exists ? (seen.st_mode & 07777) : 0;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  errno = 0;
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes, count) == 0 && file_sync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(scratch.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(scratch.c_str());
    errno = saved;
    return fail(path, error);
  }
  // The rename lasts once the directory is synced; until then a power cut
  // may still bring the old file back, so a failed sync is a failure.
  std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  errno = 0;
  if (file_sync_directory(directory.c_str()) != 0) return fail(directory, error);
  return 0;
}
