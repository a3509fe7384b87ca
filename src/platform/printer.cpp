// The print spooler as the printer device. `lp` is run directly with
// posix_spawnp (no shell, so nothing in a report can become a command) and
// fed through a pipe; its exit status says whether the job was taken. Its
// output never reaches the full screen's terminal.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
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

// The first line of what the spooler wrote to its error output, without
// the program name and the "Error - " that CUPS puts before the reason.
static std::string spooler_reason(int fd) {
  char text[512];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return "";
  std::string line(text, static_cast<size_t>(n));
  line = line.substr(0, line.find('\n'));
  for (bool cut = true; cut;) {
    cut = false;
    for (const char *prefix : {"lp:", " ", "Error -", "error -", "Error:", "error:"}) {
      size_t length = strlen(prefix);
      if (line.compare(0, length, prefix) != 0) continue;
      line.erase(0, length);
      cut = true;
    }
  }
  while (!line.empty() && (line.back() == '.' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  // Shown on the full screen: printable ASCII only, so nothing the spooler
  // says can become a terminal control sequence.
  for (char &c : line)
    if (c < ' ' || c > '~') c = '?';
  return line;
}

PrintResult printer_submit(const PrintJob *job, std::string *reason) {
  reason->clear();
  if (!job || !printer_selected()) return PRINT_NO_SPOOLER;
  // The error output goes to an anonymous file, not a pipe: a spooler
  // that says much while we feed it cannot stall on a full pipe.
  int errors = memfd_create("lp-errors", MFD_CLOEXEC);
  int discard = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipe_fds[2];
  if (errors < 0 || discard < 0 || pipe2(pipe_fds, O_CLOEXEC) != 0) {
    if (errors >= 0) close(errors);
    if (discard >= 0) close(discard);
    return PRINT_FAILED;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, discard, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  char program[] = "lp";
  char raw_option[] = "-o";
  char raw_value[] = "raw";
  char *argv_raw[] = {program, raw_option, raw_value, nullptr};
  char *argv_plain[] = {program, nullptr};
  pid_t pid;
  int spawned = posix_spawnp(&pid, PRINTER_PROGRAM, &actions, nullptr, job->raw ? argv_raw : argv_plain, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  close(discard);
  if (spawned != 0) {
    close(pipe_fds[1]);
    close(errors);
    return PRINT_NO_SPOOLER;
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
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  *reason = spooler_reason(errors);
  close(errors);
  if (waited < 0) return PRINT_FAILED;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return PRINT_REFUSED;
  return written ? PRINT_DONE : PRINT_FAILED;
}
