// Drives a program in a detached tmux session of 80x25 on a private server
// socket: send keys, read the pane, wait for text with a time-out. Every
// end-to-end test starts tmux through here, so each runs the same way: no
// user configuration (-f /dev/null), /bin/sh as the shell, a fixed TERM and
// UTF-8 locale, and the server's socket in the test's own directory.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct TmuxSession {
  std::string socket;   // the -S path of the server's socket, unique per session
  std::string target;   // session name
  bool started = false;
};

// True when the tmux program can be run.
bool tmux_available();

// Starts `command` (a shell command line) in `directory` with TERM and a
// UTF-8 locale set for it, in a pane of `columns` x `rows`; the server's
// socket goes in `socket_directory`. After the command ends the pane stays,
// showing "[exit N]" with its status, until the session is killed.
bool tmux_start(TmuxSession &session, const std::string &directory, const std::string &command,
                const std::string &socket_directory, int columns = 80, int rows = 25);
// Gives the pane a new size (the program gets SIGWINCH).
void tmux_resize(const TmuxSession &session, int columns, int rows);
// Ends the server and every process in it.
void tmux_kill(TmuxSession &session);
// Ends only the session (the pane's processes get SIGHUP).
void tmux_kill_session(TmuxSession &session);

// The pane's text, one line per row.
std::string tmux_capture(const TmuxSession &session);
// The same with the colours and attributes as SGR sequences (capture-pane -e).
std::string tmux_capture_colours(const TmuxSession &session);
// Waits until the pane shows `text` (true) or `timeout_ms` passed (false).
bool tmux_wait_for(const TmuxSession &session, const std::string &text, int timeout_ms = 30000);
// Waits until the pane no longer shows `text`.
bool tmux_wait_gone(const TmuxSession &session, const std::string &text, int timeout_ms = 30000);
// Key names as tmux's send-keys takes them: "Enter", "Down", "M-t", "Escape".
void tmux_keys(const TmuxSession &session, const std::vector<std::string> &keys);
// Characters sent as typed.
void tmux_type(const TmuxSession &session, const std::string &text);
// Raw bytes (a mouse report, say) written to the pane as they are.
void tmux_bytes(const TmuxSession &session, const std::string &bytes);
// A left click on a screen cell (1-based), as an SGR mouse report.
void tmux_click(const TmuxSession &session, int column, int row);
// 1 while the pane shows the alternate screen, 0 when not, -1 on error.
int tmux_alternate_on(const TmuxSession &session);
// The process id of the pane's shell.
int tmux_pane_pid(const TmuxSession &session);

// A live process named `name` that descends from `ancestor`, or -1.
int find_descendant_process(int ancestor, const std::string &name);
// Waits until process `pid` has ended (true) or the time-out passed.
bool wait_process_gone(int pid, int timeout_ms = 30000);
// A shell-quoted word.
std::string shell_quote(const std::string &text);

// The fixture of every end-to-end test: a fresh data directory, the sessions
// it starts, and a tear-down that ends every session and removes the
// directories whether the test passed or failed. Skips when tmux is missing.
class TmuxTest : public ::testing::Test {
 protected:
  std::string dir;          // the data directory
  std::string socket_dir;   // the tmux servers' sockets
  std::vector<std::unique_ptr<TmuxSession>> sessions;

  void SetUp() override;
  void TearDown() override;
  // Starts `command` in the data directory; the session lives until tear-down.
  TmuxSession &start_command(const std::string &command);
  // Starts worklark with `options` on the data directory.
  TmuxSession &start_worklark(const std::string &options = "-c");
  // The same, the title screen ended with a key once it shows.
  TmuxSession &start_past_title(const std::string &options = "-c");
};

// The command line that runs worklark with `options` on `dir`.
std::string worklark_command(const std::string &dir, const std::string &options = "-c");
// The prompt of the title screen.
extern const char TITLE_PROMPT[];
