/*
 * Runs programs in detached tmux servers and looks at them from outside. Each tmux operation
 * builds a shell command line that ends in run_command, with the session's socket path choosing
 * the server. The waits poll the pane's text until a deadline, and the fixture ties each session
 * and both temporary directories to one test. The process helpers don't use tmux at all: they read
 * /proc, so they can find or watch a program by its process id.
 */
#include "tmux_driver.h"

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "test_support.h"

namespace {

// Raised before each use and joined with the process id in the socket name, so sessions of one
// test program, and test programs running side by side, don't share a server.
int session_number = 0;

// The environment every server starts in: nothing of the user's shell or an
// enclosing tmux reaches it.
const char SERVER_ENVIRONMENT[] = "env -u TMUX SHELL=/bin/sh ";

std::string tmux(const TmuxSession &session) {
  return std::string(SERVER_ENVIRONMENT) + "tmux -S " + shell_quote(session.socket) + " -f /dev/null ";
}

// The command's standard error is dropped. A caller that passes no `output` cares only about the
// status, and the text goes to `ignored`.
int tmux_run(const TmuxSession &session, const std::string &arguments, std::string *output = nullptr) {
  std::string ignored;
  return run_command(tmux(session) + arguments + " 2>/dev/null", output ? output : &ignored);
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The steady clock keeps the time-outs right when the system's time of day is changed.
long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string hex_words(const std::string &bytes) {
  std::string words;
  char buffer[4];
  // Unsigned, so that a byte such as 0xe9 prints as "e9" and isn't sign-extended. ESC [ becomes "
  // 1b 5b".
  for (unsigned char c : bytes) {
    snprintf(buffer, sizeof buffer, "%02x", c);
    words += " ";
    words += buffer;
  }
  return words;
}

}  // namespace

std::string shell_quote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    // A single quote can't stand inside single quotes: close them, add an escaped quote, open them
    // again. it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

const char TITLE_PROMPT[] = "Press any key to begin";

// `options` stays unquoted so that the shell splits it into several words, while -d and the
// directory are quoted together as one.
std::string worklark_command(const std::string &dir, const std::string &options) {
  return shell_quote(built_program("worklark")) + " " + options + " " + shell_quote("-d" + dir);
}

void TmuxTest::SetUp() {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  dir = make_temp_dir();
  socket_dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  ASSERT_FALSE(socket_dir.empty());
}

void TmuxTest::TearDown() {
  // The servers end before their directories are removed. This also runs after a skipped SetUp,
  // when there are no sessions and both names are empty.
  for (auto &session : sessions) tmux_kill(*session);
  sessions.clear();
  if (!dir.empty()) remove_tree(dir);
  if (!socket_dir.empty()) remove_tree(socket_dir);
}

TmuxSession &TmuxTest::start_command(const std::string &command) {
  // Held by pointer, so a reference returned earlier stays valid when a later start makes the
  // vector grow.
  sessions.push_back(std::make_unique<TmuxSession>());
  TmuxSession &session = *sessions.back();
  EXPECT_TRUE(tmux_start(session, dir, command, socket_dir));
  return session;
}

TmuxSession &TmuxTest::start_worklark(const std::string &options) {
  return start_command(worklark_command(dir, options));
}

TmuxSession &TmuxTest::start_past_title(const std::string &options) {
  TmuxSession &session = start_worklark(options);
  EXPECT_TRUE(tmux_wait_for(session, TITLE_PROMPT)) << tmux_capture(session);
  tmux_type(session, " ");
  return session;
}

bool tmux_available() { return run_command("tmux -V >/dev/null 2>&1", nullptr) == 0; }

bool tmux_start(TmuxSession &session, const std::string &directory, const std::string &command,
                const std::string &socket_directory, int columns, int rows) {
  session.socket = socket_directory + "/wl-" + std::to_string(getpid()) + "-" + std::to_string(++session_number);
  session.target = "wl";
  // `env` takes leading NAME=value words of `command` as further settings. $? is the status of the
  // command, or of `cd` if that failed. The final sleep keeps the pane open so that the exit line
  // can still be read. Quoting `inner` as a whole below keeps $? from being expanded by the shell
  // that starts tmux.
  std::string inner = "cd " + shell_quote(directory) + " && env -u TMUX TERM=xterm-256color LC_ALL=C.UTF-8 " + command +
                      "; echo \"[exit $?]\"; exec sleep 3600";
  std::string arguments = "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s " +
                          session.target + " " + shell_quote(inner);
  session.started = tmux_run(session, arguments) == 0;
  return session.started;
}

// The server leaves its socket behind when it is killed: remove it too.
void tmux_kill(TmuxSession &session) {
  if (!session.started) return;
  tmux_run(session, "kill-server");
  unlink(session.socket.c_str());
  session.started = false;
}

void tmux_resize(const TmuxSession &session, int columns, int rows) {
  tmux_run(session, "resize-window -t " + session.target + " -x " + std::to_string(columns) + " -y " +
                        std::to_string(rows));
}

// `started` stays true, so the tear-down still ends the server and removes its socket.
void tmux_kill_session(TmuxSession &session) { tmux_run(session, "kill-session -t " + session.target); }

std::string tmux_capture(const TmuxSession &session) {
  std::string text;
  tmux_run(session, "capture-pane -p -t " + session.target, &text);
  return text;
}

std::string tmux_capture_colours(const TmuxSession &session) {
  std::string text;
  tmux_run(session, "capture-pane -e -p -t " + session.target, &text);
  return text;
}

// The pane is read before the clock, so even a time-out of 0 gets one look. The match is on the
// captured text with its line breaks, so text wrapped over two rows isn't found.
bool tmux_wait_for(const TmuxSession &session, const std::string &text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (tmux_capture(session).find(text) != std::string::npos) return true;
    if (now_ms() >= deadline) return false;
    pause_ms(50);
  }
}

bool tmux_wait_gone(const TmuxSession &session, const std::string &text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (tmux_capture(session).find(text) == std::string::npos) return true;
    if (now_ms() >= deadline) return false;
    pause_ms(50);
  }
}

void tmux_keys(const TmuxSession &session, const std::vector<std::string> &keys) {
  std::string words;
  for (const std::string &key : keys) words += " " + shell_quote(key);
  tmux_run(session, "send-keys -t " + session.target + words);
}

void tmux_type(const TmuxSession &session, const std::string &text) {
  // With -l the text isn't looked up as key names: "Enter" arrives as five letters.
  tmux_run(session, "send-keys -l -t " + session.target + " " + shell_quote(text));
}

void tmux_bytes(const TmuxSession &session, const std::string &bytes) {
  tmux_run(session, "send-keys -H -t " + session.target + hex_words(bytes));
}

void tmux_click(const TmuxSession &session, int column, int row) {
  std::string position = std::to_string(column) + ";" + std::to_string(row);
  // Button 0 is the left one; the final M is the press and m the release. Column 2, row 5 sends
  // ESC[<0;2;5M and then ESC[<0;2;5m in a single call.
  tmux_bytes(session, "\x1b[<0;" + position + "M\x1b[<0;" + position + "m");
}

int tmux_alternate_on(const TmuxSession &session) {
  std::string text;
  if (tmux_run(session, "display-message -p -t " + session.target + " '#{alternate_on}'", &text) != 0) return -1;
  // The reply is "0" or "1" and a line end, so its first character gives the number.
  return text.empty() ? -1 : text[0] - '0';
}

int tmux_pane_pid(const TmuxSession &session) {
  std::string text;
  if (tmux_run(session, "display-message -p -t " + session.target + " '#{pane_pid}'", &text) != 0) return -1;
  return atoi(text.c_str());
}

namespace {

// The parent and the command name of a process; false when it is gone or a
// zombie.
bool process_info(int pid, int *ppid, std::string *comm) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // pid (comm) state ppid ...; comm may hold blanks, so split at the last ')'.
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  *comm = line.substr(open + 1, close - open - 1);
  // Skips the ") " after the name. "412 (my prog) S 400 ..." gives the name "my prog", the state S
  // and the parent 400.
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  rest >> state >> *ppid;
  return state != "Z";
}

bool descends_from(int pid, int ancestor) {
  // Climbs from parent to parent, at most 16 steps, and gives up at process 1. Only parents are
  // compared, so a process doesn't count as its own descendant.
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    int ppid = 0;
    std::string comm;
    if (!process_info(pid, &ppid, &comm)) return false;
    if (ppid == ancestor) return true;
    pid = ppid;
  }
  return false;
}

}  // namespace

int find_descendant_process(int ancestor, const std::string &name) {
  DIR *proc = opendir("/proc");
  if (!proc) return -1;
  int found = -1;
  while (dirent *entry = readdir(proc)) {
    int pid = atoi(entry->d_name);
    // Entries that aren't processes, such as "self", turn into 0 here.
    if (pid <= 0) continue;
    int ppid = 0;
    std::string comm;
    // process_info fills `comm` before it is compared, and the climb through the parents is made
    // only for a matching name. The kernel cuts this name to 15 characters, so a longer `name`
    // never matches.
    if (process_info(pid, &ppid, &comm) && comm == name && descends_from(pid, ancestor)) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

bool wait_process_gone(int pid, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    // A zombie counts as ended: it has exited, but keeps its /proc entry until its parent collects
    // its status. The state letter is two places after the last ")".
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    if (now_ms() >= deadline) return false;
    pause_ms(50);
  }
}
