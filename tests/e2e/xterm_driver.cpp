#include "xterm_driver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

// Each program the xterm tests need and the Debian package that has it.
struct Requirement {
  const char *program;
  const char *package;
};
const Requirement REQUIREMENTS[] = {{"Xvfb", "xvfb"}, {"xterm", "xterm"}, {"xdotool", "xdotool"}};

const char DUMP_PREFIX[] = "screen";

// After the command: its status, then every typed byte in hex on one line,
// read one at a time in non-canonical mode so each key shows at once. The
// mode is set before the status shows, so no key sent after it can meet a
// terminal still in line mode.
const char BYTE_ECHO[] =
    "; status=$?; stty -icanon -echo min 1; echo \"[exit $status]\"; "
    "while :; do printf '%s' \"$(dd bs=1 count=1 2>/dev/null | od -An -tx1)\"; done";

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// In a child before exec: it is ended with the test program, should that
// die before its tear-down.
void end_with_parent() { prctl(PR_SET_PDEATHSIG, SIGTERM); }

// SIGTERM, a short grace, then SIGKILL; always reaped.
void end_process(int &pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  long long deadline = now_ms() + 3000;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (now_ms() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    pause_ms(20);
  }
  pid = -1;
}

// The names of the screen dumps in `dir`.
std::vector<std::string> dump_files(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *entry = readdir(d))
    if (strncmp(entry->d_name, DUMP_PREFIX, strlen(DUMP_PREFIX)) == 0) names.push_back(dir + "/" + entry->d_name);
  closedir(d);
  return names;
}

// Starts Xvfb, which picks a free display number itself and writes it to
// the pipe once it takes connections. -1 when it did not start.
int start_xvfb(const std::string &log, int *pid) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  *pid = fork();
  if (*pid == 0) {
    end_with_parent();
    close(ready[0]);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (*pid < 0) {
    close(ready[0]);
    return -1;
  }
  std::string number;
  long long deadline = now_ms() + 15000;
  while (number.find('\n') == std::string::npos && now_ms() < deadline) {
    pollfd p{ready[0], POLLIN, 200};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[16];
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  return number.find('\n') == std::string::npos ? -1 : atoi(number.c_str());
}

}  // namespace

void XtermTest::SetUp() {
  for (const Requirement &r : REQUIREMENTS)
    if (run_command(std::string("command -v ") + r.program + " >/dev/null 2>&1", nullptr) != 0)
      FAIL() << r.program << " is not installed (Debian package " << r.package << "): the xterm tests need it";
  dir = make_temp_dir();
  work_dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  ASSERT_FALSE(work_dir.empty());
  display = start_xvfb(work_dir + "/xvfb.log", &xvfb_pid);
  ASSERT_GE(display, 0) << "Xvfb did not start (see " << work_dir << "/xvfb.log)";
}

void XtermTest::TearDown() {
  end_process(xterm_pid);
  end_process(xvfb_pid);
  if (!dir.empty()) remove_tree(dir);
  if (!work_dir.empty()) remove_tree(work_dir);
}

int XtermTest::xdotool(const std::string &arguments, std::string *output) {
  std::string ignored;
  return run_command("DISPLAY=:" + std::to_string(display) + " xdotool " + arguments + " 2>/dev/null",
                     output ? output : &ignored);
}

bool XtermTest::start_xterm(const std::string &command) {
  std::string inner = "cd " + shell_quote(dir) + " && " + command + BYTE_ECHO;
  std::string dump = "XTerm*printFileImmediate: " + work_dir + "/" + DUMP_PREFIX;
  xterm_pid = fork();
  if (xterm_pid == 0) {
    end_with_parent();
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("HOME", work_dir.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char *name : {"XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH", "TMUX", "TERM"}) unsetenv(name);
    execlp("xterm", "xterm", "-geometry", "80x25", "-xrm", dump.c_str(), "-xrm", "XTerm*printOptsImmediate: 1",
           "-xrm", "XTerm.vt100.translations: #override Shift Ctrl <Key>F12: print-immediate()", "-e", "/bin/sh",
           "-c", inner.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  if (xterm_pid < 0) return false;
  // The window once it is mapped; then it gets the keyboard (there is no
  // window manager to give it).
  long long deadline = now_ms() + 15000;
  while (window.empty() && now_ms() < deadline) {
    std::string ids;
    xdotool("search --onlyvisible --pid " + std::to_string(xterm_pid), &ids);
    window = ids.substr(0, ids.find('\n'));
    if (window.empty()) pause_ms(50);
  }
  if (window.empty()) return false;
  return xdotool("windowfocus --sync " + window) == 0;
}

bool XtermTest::start_worklark(const std::string &options) { return start_xterm(worklark_command(dir, options)); }

std::string XtermTest::capture() {
  for (const std::string &name : dump_files(work_dir)) unlink(name.c_str());
  xdotool("key ctrl+shift+F12");
  // The dump is complete when it holds all 25 rows.
  long long deadline = now_ms() + 5000;
  while (now_ms() < deadline) {
    for (const std::string &name : dump_files(work_dir)) {
      std::vector<unsigned char> bytes = read_file_bytes(name);
      std::string text(bytes.begin(), bytes.end());
      size_t rows = 0;
      for (char c : text) rows += c == '\n';
      if (rows >= 25) {
        unlink(name.c_str());
        return text;
      }
    }
    pause_ms(20);
  }
  return std::string();
}

bool XtermTest::wait_for(const std::string &text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (capture().find(text) != std::string::npos) return true;
    if (now_ms() >= deadline) return false;
    pause_ms(50);
  }
}

bool XtermTest::wait_gone(const std::string &text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    std::string screen = capture();
    if (!screen.empty() && screen.find(text) == std::string::npos) return true;
    if (now_ms() >= deadline) return false;
    pause_ms(50);
  }
}

void XtermTest::keys(const std::vector<std::string> &names) {
  std::string words;
  for (const std::string &name : names) words += " " + shell_quote(name);
  xdotool("key --delay 40" + words);
}

void XtermTest::type(const std::string &text) { xdotool("type --delay 40 " + shell_quote(text)); }
