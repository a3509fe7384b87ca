// An outside SIGTSTP while the full screen runs on a terminal: the terminal
// is handed back (cooked modes, main screen, mouse reporting off) while the
// program is stopped, and taken again with a full repaint at SIGCONT; Ctrl-Z
// typed at the keyboard is a key and stops nothing.
//
// The program runs on a pseudo-terminal as a shell's foreground job would: a
// session leader owns the terminal and the program is its child in a process
// group of its own (the kernel drops a stop for an orphaned group).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

// The program: a line of text, then keys until 'q'; status 0 on 'q'.
[[noreturn]] void run_program_on_terminal() {
  if (console_open(CONSOLE_TERMINAL, true) != 0) _exit(10);
  con_cputs("SUSPEND PROBE");
  for (;;) {
    if (keyboard_wait(10000) == 0) _exit(11);
    int key = keyboard_read();
    if (key == 'q') break;
  }
  console_close();
  _exit(0);
}

// The session leader: takes the terminal, starts the program in its own
// foreground process group, tells the test its pid and waits for it.
[[noreturn]] void run_session(const char *tty, int report) {
  setsid();
  setenv("TERM", "xterm", 1);
  int fd = open(tty, O_RDWR);
  if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(20);
  int go[2];
  if (pipe(go) != 0) _exit(21);
  pid_t program = fork();
  if (program == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(22);
    run_program_on_terminal();
  }
  setpgid(program, program);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(fd, program);
  if (write(go[1], "g", 1) != 1 || write(report, &program, sizeof program) != sizeof program) _exit(23);
  int status = 0;
  waitpid(program, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 30);
}

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

bool wait_state(pid_t pid, char state) {
  for (int i = 0; i < 200; ++i) {
    if (process_state(pid) == state) return true;
    usleep(10000);
  }
  return false;
}

class Suspend : public ::testing::Test {
 protected:
  int master = -1;
  pid_t session = -1;
  pid_t program = -1;
  std::string seen;  // terminal output not yet looked at

  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
    std::string tty = ptsname(master);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    session = fork();
    ASSERT_GE(session, 0);
    if (session == 0) run_session(tty.c_str(), report[1]);
    close(report[1]);
    ASSERT_EQ(read(report[0], &program, sizeof program), (ssize_t)sizeof program);
    close(report[0]);
  }
  void TearDown() override {
    if (program > 0) kill(program, SIGKILL);
    if (session > 0) waitpid(session, nullptr, 0);
    if (master >= 0) close(master);
  }

  // Reads the terminal until `text` has come (true), or a time-out; what
  // came up to and including it is used up.
  bool output_shows(const std::string &text) {
    for (int i = 0; i < 300; ++i) {
      size_t at = seen.find(text);
      if (at != std::string::npos) {
        seen.erase(0, at + text.size());
        return true;
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) seen.append(buffer, static_cast<size_t>(n));
      }
    }
    return false;
  }
  termios modes() {
    termios t{};
    tcgetattr(master, &t);
    return t;
  }
};

TEST_F(Suspend, OutsideStopHandsTheTerminalBackUntilContinued) {
  ASSERT_TRUE(output_shows("\x1b[?1049h"));
  ASSERT_TRUE(output_shows("SUSPEND PROBE"));
  EXPECT_FALSE(modes().c_lflag & (ICANON | ECHO | ISIG));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    ASSERT_TRUE(wait_state(program, 'T'));
    EXPECT_TRUE(output_shows("\x1b[?1000l"));  // mouse reporting off
    EXPECT_TRUE(output_shows("\x1b[?1036r"));  // the shell's own meta key setting
    EXPECT_TRUE(output_shows("\x1b[?1049l"));  // the shell's screen
    EXPECT_TRUE(modes().c_lflag & ICANON);
    EXPECT_TRUE(modes().c_lflag & ECHO);

    ASSERT_EQ(kill(program, SIGCONT), 0);
    EXPECT_TRUE(output_shows("\x1b[?1049h"));
    EXPECT_TRUE(output_shows("\x1b[?1000h"));
    EXPECT_TRUE(output_shows("\x1b[?1036s\x1b[?1036h"));  // saved again, then Esc-prefixed
    EXPECT_TRUE(output_shows("SUSPEND PROBE"));  // repainted
    EXPECT_FALSE(modes().c_lflag & (ICANON | ECHO | ISIG));
  }

  // Ctrl-Z typed is an ordinary key.
  ASSERT_EQ(write(master, "\x1a", 1), 1);
  usleep(200000);
  EXPECT_NE(process_state(program), 'T');
  ASSERT_EQ(write(master, "q", 1), 1);
  int status = -1;
  ASSERT_EQ(waitpid(session, &status, 0), session);
  session = -1;
  program = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
