// The print spooler as the printer device. `lp` is run directly with
// posix_spawnp (no shell, so nothing in a report can become a command) and
// fed through a pipe; its exit status says whether the job was taken.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char **environ;

static const char PRINTER_PROGRAM[] = "lp";

// An executable `lp` in one of the PATH directories.
int printer_selected() {
  const char *path = getenv("PATH");
  if (!path || !*path) return 0;
  std::string dirs(path);
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += PRINTER_PROGRAM;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return 1;
    start = end + 1;
  }
  return 0;
}

static bool write_all(int fd, const char *data, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

int printer_submit(const PrintJob *job) {
  if (!job || !printer_selected()) return -1;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  char program[] = "lp";
  char raw_option[] = "-o";
  char raw_value[] = "raw";
  char *argv_raw[] = {program, raw_option, raw_value, nullptr};
  char *argv_plain[] = {program, nullptr};
  pid_t pid;
  int spawned = posix_spawnp(&pid, PRINTER_PROGRAM, &actions, nullptr, job->raw ? argv_raw : argv_plain, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (spawned != 0) {
    close(pipe_fds[1]);
    return -1;
  }
  // A spooler that ends early must not kill us with SIGPIPE; the write
  // then fails and the job counts as not printed.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  bool written = write_all(pipe_fds[1], job->bytes.data(), job->bytes.size());
  close(pipe_fds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}
