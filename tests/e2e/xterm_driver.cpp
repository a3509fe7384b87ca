#include "xterm_driver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// The characters beyond ASCII that tests type, each on a key of its own in
// the keymap the server has before the xterm starts. Left to itself, xdotool
// binds such a character to a spare key for the moment of the key press and
// unbinds it again; an xterm that reads the press only after the unbinding
// (a loaded machine) finds no character there and the letter is lost.
struct ExtraKey {
  const char *utf8;
  const char *key;     // the XKB name of a key no test uses
  const char *keysym;  // its keysym: for Latin-1 the code point
};
const ExtraKey EXTRA_KEYS[] = {{"\xc3\xa9", "FK13", "0xe9"}, {"\xc3\xb2", "FK14", "0xf2"}};

// Xvfb's own keymap (pc105, us) with the extra keys.
std::string keymap_source() {
  std::string symbols;
  for (const ExtraKey &k : EXTRA_KEYS) symbols += std::string("    key <") + k.key + "> { [ " + k.keysym + " ] };\n";
  return "xkb_keymap {\n"
         "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
         "  xkb_types { include \"complete\" };\n"
         "  xkb_compat { include \"complete\" };\n"
         "  xkb_symbols { include \"pc+us+inet(evdev)\"\n" +
         symbols +
         "  };\n"
         "  xkb_geometry { include \"pc(pc105)\" };\n"
         "};\n";
}

// The first character of `text` beyond ASCII that has no key of its own,
// or empty.
std::string unkeyed_character(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    std::string character = text.substr(i, length);
    i += length;
    if (length == 1) continue;
    bool keyed = false;
    for (const ExtraKey &k : EXTRA_KEYS) keyed = keyed || character == k.utf8;
    if (!keyed) return character;
  }
  return std::string();
}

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

// The display numbers tried, from a start that differs between test
// processes so that parallel tests rarely meet on one.
const int FIRST_DISPLAY = 100;
const int DISPLAY_SPAN = 400;
const int DISPLAY_TRIES = 60;

// Starts Xvfb on display `number`: true once it takes connections, false
// when it ended (the number was taken) or did not get ready in time. The
// server claims the number with its lock file /tmp/.X<n>-lock, which it holds
// from before it makes its sockets until after it removes them; -displayfd
// would skip that lock, and a server ending on a number then unlinks the
// socket of a new one that took the number in between, whose clients cannot
// connect. A server started with SIGUSR1 ignored sends SIGUSR1 to its parent
// once it is ready. -noreset: the keymap the xterm gets stays when the last
// client leaves.
bool start_xvfb_on(int number, int log, int *pid) {
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  *pid = fork();
  if (*pid == 0) {
    end_with_parent();
    signal(SIGUSR1, SIG_IGN);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    dup2(log, 1);
    dup2(log, 2);
    std::string display = ":" + std::to_string(number);
    execlp("Xvfb", "Xvfb", display.c_str(), "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  bool ready = false, ended = *pid < 0;
  long long deadline = now_ms() + 30000;
  while (!ready && !ended && now_ms() < deadline) {
    timespec wait{0, 200 * 1000 * 1000};
    siginfo_t info{};
    if (sigtimedwait(&usr1, &info, &wait) == SIGUSR1 && info.si_pid == *pid)
      ready = true;
    else
      ended = waitpid(*pid, nullptr, WNOHANG) == *pid;
  }
  if (!ready) {
    if (!ended) end_process(*pid);
    *pid = -1;
  }
  // A signal the server sent late must not reach the test once unblocked.
  timespec none{0, 0};
  while (sigtimedwait(&usr1, nullptr, &none) == SIGUSR1) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ready;
}

// Starts Xvfb on the first free display number it finds; that number, or
// -1 when none started (the log says why).
int start_xvfb(const std::string &log_path, int *pid) {
  int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int first = FIRST_DISPLAY + static_cast<int>(getpid() % DISPLAY_SPAN);
  int found = -1;
  for (int i = 0; i < DISPLAY_TRIES && found < 0; ++i) {
    int number = FIRST_DISPLAY + (first - FIRST_DISPLAY + i) % DISPLAY_SPAN;
    if (start_xvfb_on(number, log, pid)) found = number;
  }
  if (log >= 0) close(log);
  return found;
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
  std::string keymap = work_dir + "/keymap.xkb";
  std::string source = keymap_source();
  write_file_bytes(keymap, std::vector<unsigned char>(source.begin(), source.end()));
  std::string said;
  if (run_command("xkbcomp -w 0 " + shell_quote(keymap) + " :" + std::to_string(display) + " 2>&1", &said) != 0) {
    ADD_FAILURE() << "xkbcomp could not load the keymap " << keymap << ": " << said;
    return false;
  }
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
  // The dump is complete when it holds all 25 rows. The deadline is a
  // generous one: a dump that came after it would be taken for the next one.
  long long deadline = now_ms() + 15000;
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

void XtermTest::type(const std::string &text) {
  std::string character = unkeyed_character(text);
  if (!character.empty()) {
    ADD_FAILURE() << "\"" << character << "\" has no key of its own: add it to EXTRA_KEYS";
    return;
  }
  xdotool("type --delay 40 " + shell_quote(text));
}
