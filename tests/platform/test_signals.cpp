// Signals that reach the program from outside: a file-size limit is a failed
// write, and a stop signal ends a delay at once. Each case runs in a child,
// since handlers and the stop flag last for the rest of a process.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "test_support.h"

namespace {

// Runs `body` in a child and returns its wait status.
template <typename Body>
int in_child(Body body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = -1;
  waitpid(child, &status, 0);
  return status;
}

TEST(Signals, WritePastTheFileSizeLimitFailsInsteadOfKilling) {
  std::string dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  for (bool full_screen : {true, false}) {
    SCOPED_TRACE(full_screen ? "full screen" : "line mode");
    int status = in_child([&] {
      if (full_screen) signals_install();
      else signals_ignore_file_limit();
      rlimit limit{1000, 1000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      int fd = file_open(dir.c_str(), "BIG.TSK", OPEN_REWRITE);
      if (fd < 0) return 3;
      static char page[4096];
      long written = file_write(fd, page, sizeof page);
      file_close(fd);
      return written == -1 ? 0 : 4;
    });
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  remove_tree(dir);
}

// A helper process sends SIGWINCH at 50 ms (which must not end the delay)
// and `stop` at 300 ms; the child reports how long a 3-second delay took.
TEST(Signals, StopSignalEndsADelayAtOnce) {
  for (int stop : {SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(stop);
    int status = in_child([stop] {
      signals_install();
      clock_use_virtual(false);
      signal_self_after(50, SIGWINCH);
      signal_self_after(300, stop);
      long long start = clock_monotonic_ms();
      clock_delay_ms(3000);
      long long took = clock_monotonic_ms() - start;
      wait(nullptr);
      wait(nullptr);
      if (!stop_signal_received()) return 2;
      if (took < 250) return 3;   // the resize ended it
      if (took > 1500) return 4;  // the sleep went on after the stop
      // Once stopping, a further delay does not wait at all.
      start = clock_monotonic_ms();
      clock_delay_ms(2000);
      return clock_monotonic_ms() - start < 100 ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
