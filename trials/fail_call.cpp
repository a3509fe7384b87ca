/* libfail_call.so: a library preloaded into the real programs by the trials
 * (LD_PRELOAD), which makes the N-th call of one kind fail, as a full disk
 * or a failing one would.
 *
 *   FAIL_CALL_KIND   write, pwrite, fsync (fsync, fdatasync, syncfs),
 *                    rename (rename, renameat, renameat2), create (open or
 *                    openat with O_CREAT), ftruncate, unlink (unlink, unlinkat)
 *   FAIL_CALL_N      the call that fails, counted from 1; 0 only counts
 *   FAIL_CALL_ERRNO  ENOSPC (default) or EIO
 *   FAIL_CALL_ACTION "kill": the N-th call is made, then the process kills
 *                    itself with SIGKILL (a crash right after that step)
 *   FAIL_CALL_GATE   optional: calls are counted only once this file exists,
 *                    so that a trial can skip what start-up does
 *   FAIL_CALL_REPORT optional: a file that gets "fired" when the fault is
 *                    injected and, at exit, "calls KIND C" for every kind
 *                    (the calls of each kind counted past the gate)
 *
 * Only calls on regular files count for write, pwrite, fsync and ftruncate:
 * the terminal and pipes are never failed. The C library's own calls are
 * not seen, so its file functions are failed too: fopen for writing counts
 * as a create, fwrite as a write, remove as an unlink. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int kill_after = 0;

// The result of a real call, unless the process is to die right after it.
template <typename T>
static T after_call(T result) {
  if (kill_after) kill(getpid(), SIGKILL);
  return result;
}

extern "C" {

static int kind_wanted = -1;
static long fail_at = 0;
static int fail_errno = ENOSPC;
static const char *gate = NULL;
static const char *report = NULL;
static int gate_open = 0;
static int kill_mode = 0;

enum { K_WRITE, K_PWRITE, K_FSYNC, K_RENAME, K_CREATE, K_FTRUNCATE, K_UNLINK };
static const char *const KIND_NAMES[] = {"write", "pwrite", "fsync", "rename", "create", "ftruncate", "unlink"};
#define KINDS ((int)(sizeof KIND_NAMES / sizeof *KIND_NAMES))
static long calls[KINDS];

/* Appends a line to the report file with raw system calls (no stdio, no
 * recursion into the wrappers). */
static void report_line(const char *text) {
  if (!report) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, text, strlen(text));
  syscall(SYS_close, fd);
}

__attribute__((constructor)) static void set_up(void) {
  const char *kind = getenv("FAIL_CALL_KIND");
  for (int i = 0; kind && i < KINDS; i++)
    if (strcmp(kind, KIND_NAMES[i]) == 0) kind_wanted = i;
  const char *n = getenv("FAIL_CALL_N");
  fail_at = n ? atol(n) : 0;
  const char *code = getenv("FAIL_CALL_ERRNO");
  if (code && strcmp(code, "EIO") == 0) fail_errno = EIO;
  gate = getenv("FAIL_CALL_GATE");
  if (gate && !*gate) gate = NULL;
  report = getenv("FAIL_CALL_REPORT");
  if (report && !*report) report = NULL;
  gate_open = gate == NULL;
  const char *action = getenv("FAIL_CALL_ACTION");
  kill_mode = action && strcmp(action, "kill") == 0;
}

__attribute__((destructor)) static void tear_down(void) {
  char line[64];
  for (int i = 0; i < KINDS; i++) {
    snprintf(line, sizeof line, "calls %s %ld\n", KIND_NAMES[i], calls[i]);
    report_line(line);
  }
}

static int regular_fd(int fd) {
  struct stat st;
  return syscall(SYS_fstat, fd, &st) == 0 && S_ISREG(st.st_mode);
}

/* Counts a call of `kind`; true when it is the one to fail (errno is then
 * set). */
static int due(int kind) {
  if (!gate_open) {
    struct stat st;
    if (syscall(SYS_newfstatat, AT_FDCWD, gate, &st, 0) != 0) return 0;
    gate_open = 1;
  }
  calls[kind]++;
  if (kind != kind_wanted || fail_at <= 0 || calls[kind] != fail_at) return 0;
  report_line("fired\n");
  if (kill_mode) {
    kill_after = 1;  // the call is made; after_call ends the process
    return 0;
  }
  errno = fail_errno;
  return 1;
}

#define REAL(name) (reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)))

ssize_t write(int fd, const void *buffer, size_t count) {
  if (regular_fd(fd) && due(K_WRITE)) return -1;
  return after_call(REAL(write)(fd, buffer, count));
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset) {
  if (regular_fd(fd) && due(K_PWRITE)) return -1;
  return after_call(REAL(pwrite)(fd, buffer, count, offset));
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset) {
  if (regular_fd(fd) && due(K_PWRITE)) return -1;
  return after_call(REAL(pwrite64)(fd, buffer, count, offset));
}

int fsync(int fd) {
  if (due(K_FSYNC)) return -1;
  return after_call(REAL(fsync)(fd));
}

int fdatasync(int fd) {
  if (due(K_FSYNC)) return -1;
  return after_call(REAL(fdatasync)(fd));
}

int syncfs(int fd) {
  if (due(K_FSYNC)) return -1;
  return after_call(REAL(syncfs)(fd));
}

int rename(const char *from, const char *to) {
  if (due(K_RENAME)) return -1;
  return after_call(REAL(rename)(from, to));
}

int renameat(int from_dir, const char *from, int to_dir, const char *to) {
  if (due(K_RENAME)) return -1;
  return after_call(REAL(renameat)(from_dir, from, to_dir, to));
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned int flags) {
  if (due(K_RENAME)) return -1;
  return after_call(REAL(renameat2)(from_dir, from, to_dir, to, flags));
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if ((flags & O_CREAT) && due(K_CREATE)) return -1;
  return after_call(REAL(open)(path, flags, mode));
}

int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if ((flags & O_CREAT) && due(K_CREATE)) return -1;
  return after_call(REAL(open64)(path, flags, mode));
}

int openat(int directory, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if ((flags & O_CREAT) && due(K_CREATE)) return -1;
  return after_call(REAL(openat)(directory, path, flags, mode));
}

int openat64(int directory, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if ((flags & O_CREAT) && due(K_CREATE)) return -1;
  return after_call(REAL(openat64)(directory, path, flags, mode));
}

int ftruncate(int fd, off_t length) {
  if (regular_fd(fd) && due(K_FTRUNCATE)) return -1;
  return after_call(REAL(ftruncate)(fd, length));
}

int ftruncate64(int fd, off_t length) {
  if (regular_fd(fd) && due(K_FTRUNCATE)) return -1;
  return after_call(REAL(ftruncate64)(fd, length));
}

int unlink(const char *path) {
  if (due(K_UNLINK)) return -1;
  return after_call(REAL(unlink)(path));
}

int unlinkat(int directory, const char *path, int flags) {
  if (due(K_UNLINK)) return -1;
  return after_call(REAL(unlinkat)(directory, path, flags));
}

static int writing_mode(const char *mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a')); }

FILE *fopen(const char *path, const char *mode) {
  if (writing_mode(mode) && due(K_CREATE)) return NULL;
  return after_call(REAL(fopen)(path, mode));
}

FILE *fopen64(const char *path, const char *mode) {
  if (writing_mode(mode) && due(K_CREATE)) return NULL;
  return after_call(REAL(fopen64)(path, mode));
}

size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream) {
  if (regular_fd(fileno(stream)) && due(K_WRITE)) return 0;
  return after_call(REAL(fwrite)(buffer, size, count, stream));
}

int remove(const char *path) {
  if (due(K_UNLINK)) return -1;
  return after_call(REAL(remove)(path));
}

}  // extern "C"
