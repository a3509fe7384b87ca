// The setup program on a pseudo-terminal: keys are taken one at a time
// without Enter and without echo, and the terminal's modes are put back on
// every way out (the last answer, Esc, Ctrl-C, SIGTERM).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <poll.h>
#include <unistd.h>

#include "test_support.h"

namespace {

// A setup child on the slave side of a pseudo-terminal. The test keeps the
// slave open too, so it can look at the terminal's modes at any time.
struct TerminalRun {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  termios before{};     // the modes before the child started
  std::string screen;  // everything the child wrote
};

bool start_on_terminal(TerminalRun &run, const std::string &dir) {
  if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0) return false;
  if (tcgetattr(run.slave, &run.before) != 0) return false;
  std::string program = built_program("setup");
  run.pid = fork();
  if (run.pid == 0) {
    close(run.master);
    setsid();
    ioctl(run.slave, TIOCSCTTY, 0);
    dup2(run.slave, 0), dup2(run.slave, 1), dup2(run.slave, 2);
    close(run.slave);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(program.c_str(), "setup", "--no-wait", static_cast<char *>(nullptr));
    _exit(127);
  }
  return run.pid > 0;
}

// Reads the child's output until `text` has appeared (true) or 10 s passed.
bool wait_for(TerminalRun &run, const std::string &text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (run.screen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p {run.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[1024];
    ssize_t n = read(run.master, buffer, sizeof buffer);
    if (n <= 0) return false;
    run.screen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void type(TerminalRun &run, const std::string &keys) {
  ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Waits for the child to end and takes in the rest of its output.
int finish(TerminalRun &run) {
  int status = 0;
  waitpid(run.pid, &status, 0);
  char buffer[1024];
  struct pollfd p {run.master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) {
    ssize_t n = read(run.master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.screen.append(buffer, static_cast<size_t>(n));
  }
  return status;
}

bool same_modes(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

enum Ending { ANSWER_ALL, PRESS_ESC, PRESS_CTRL_C, SEND_SIGTERM };

}  // namespace

TEST(SetupTerminal, RawKeysAndModesRestoredOnEveryWayOut) {
  struct Case {
    Ending ending;
    const char *name;
  };
  const Case cases[] = {
      {ANSWER_ALL, "answers"}, {PRESS_ESC, "Esc"}, {PRESS_CTRL_C, "Ctrl-C"}, {SEND_SIGTERM, "SIGTERM"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = make_temp_dir();
    TerminalRun run;
    ASSERT_TRUE(start_on_terminal(run, dir));
    ASSERT_TRUE(run.before.c_lflag & ICANON);

    ASSERT_TRUE(wait_for(run, "Hit ENTER to Continue, ESC cancels at any time.\r\n"));
    termios during{};
    ASSERT_EQ(tcgetattr(run.slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    type(run, "\r");
    ASSERT_TRUE(wait_for(run, "Question 1 of 5"));
    // An arrow is refused twice; with echo off the terminal shows no "^[[A".
    type(run, "\x1b[A");
    ASSERT_TRUE(wait_for(run, "Invalid Response, Try Again.\r\n\r\n\r\nInvalid Response, Try Again."));

    int status = 0;
    switch (c.ending) {
      case ANSWER_ALL: {
        // Each key is taken alone: no Enter follows any of them.
        const char *const steps[][2] = {{"m", "Question 2 of 5"}, {"4", "Question 3 of 5"},
                                        {"2", "Question 4 of 5"}, {"1", "Question 5 of 5"},
                                        {"y", "SETUP COMPLETE!!!"}};
        for (const auto &step : steps) {
          type(run, step[0]);
          ASSERT_TRUE(wait_for(run, step[1])) << step[0];
        }
        status = finish(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        auto bytes = read_file_bytes(dir + "/TASK.BAT");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "worklark -m -p4 -a -x -q\r\n");
        break;
      }
      case PRESS_ESC:
        type(run, "\x1b");  // alone: Esc once the escape delay has passed
        ASSERT_TRUE(wait_for(run, "Setup Canceled..."));
        status = finish(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        break;
      case PRESS_CTRL_C:
        type(run, "\x03");
        status = finish(run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
        break;
      case SEND_SIGTERM:
        kill(run.pid, SIGTERM);
        status = finish(run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        break;
    }
    termios after{};
    ASSERT_EQ(tcgetattr(run.slave, &after), 0);
    EXPECT_TRUE(same_modes(run.before, after));
    EXPECT_EQ(run.screen.find("^["), std::string::npos);
    if (c.ending != ANSWER_ALL) {
      EXPECT_FALSE(file_exists(dir + "/TASK.BAT"));
    }
    close(run.master);
    close(run.slave);
    remove_tree(dir);
  }
}
