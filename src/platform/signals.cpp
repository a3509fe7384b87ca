// Stop, resize, suspend and fatal signals. Handlers only set flags and write
// one byte to a self-pipe; the key reader's poll(2) and the delays watch the
// pipe, so a signal ends a wait at once and the program shuts down in order
// outside the handler.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t resize_flag = 0;
volatile sig_atomic_t continue_flag = 0;
int wake_pipe[2] = {-1, -1};
bool installed = false;
void (*volatile fatal_restore)() = nullptr;
void (*volatile suspend_release)() = nullptr;

const int STOP_SIGNALS[] = {SIGHUP, SIGTERM, SIGQUIT};
const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 1;
  ssize_t n = write(wake_pipe[1], &byte, 1);  // a full pipe already wakes the poll
  (void)n;
}

void on_stop(int) {
  int saved = errno;
  stop_flag = 1;
  wake();
  errno = saved;
}

void on_resize(int) {
  int saved = errno;
  resize_flag = 1;
  wake();
  errno = saved;
}

void on_continue(int) {
  int saved = errno;
  continue_flag = 1;
  resize_flag = 1;
  wake();
  errno = saved;
}

// Puts the terminal back, then lets the signal take its default course
// (core dump, exit status) with SA_RESETHAND having restored SIG_DFL.
void on_fatal(int sig) {
  void (*restore)() = fatal_restore;
  if (restore) restore();
  raise(sig);
}

// An outside SIGTSTP (Ctrl-Z is a key in raw mode, so it comes from kill):
// the terminal goes back to the shell as it was, then the default action
// stops the program. SA_NODEFER lets the re-raised signal through at once;
// when SIGCONT resumes it, on_continue has asked for the terminal again.
void on_suspend(int) {
  int saved = errno;
  void (*release)() = suspend_release;
  if (release) release();
  signals_handle(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  signals_handle(SIGTSTP, on_suspend, SA_NODEFER | SA_RESTART);
  // The kernel drops the stop for an orphaned process group, so SIGCONT may
  // never come: the terminal is taken again either way.
  continue_flag = 1;
  resize_flag = 1;
  wake();
  errno = saved;
}

}  // namespace

void signals_handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

bool signals_ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// Full-screen mode: SIGINT is ignored (Ctrl-C is a key there), SIGPIPE too
// (a vanished terminal or printer pipe is reported by write, not by death),
// and SIGXFSZ.
void signals_install() {
  if (installed) return;
  installed = true;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  for (int sig : STOP_SIGNALS) signals_handle(sig, on_stop, SA_RESTART);
  signals_handle(SIGWINCH, on_resize, SA_RESTART);
  signals_handle(SIGCONT, on_continue, SA_RESTART);
  signals_handle(SIGINT, SIG_IGN, 0);
  signals_handle(SIGPIPE, SIG_IGN, 0);
  signals_ignore_file_limit();
}

void signals_ignore_file_limit() { signals_handle(SIGXFSZ, SIG_IGN, 0); }

int stop_signal_received() { return stop_flag ? 1 : 0; }

int resize_pending() {
  if (!resize_flag) return 0;
  resize_flag = 0;
  return 1;
}

int continue_pending() {
  if (!continue_flag) return 0;
  continue_flag = 0;
  return 1;
}

int signals_wake_fd() { return wake_pipe[0]; }

void signals_drain_wake() {
  if (wake_pipe[0] < 0) return;
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void signals_raise_stop() {
  stop_flag = 1;
  wake();
}

void signals_on_fatal(void (*restore)()) {
  fatal_restore = restore;
  if (!restore) return;
  for (int sig : FATAL_SIGNALS) signals_handle(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
}

void signals_on_suspend(void (*release)()) {
  suspend_release = release;
  // A SIGTSTP ignored at start (no job control) stays ignored.
  if (release && !signals_ignored(SIGTSTP)) signals_handle(SIGTSTP, on_suspend, SA_NODEFER | SA_RESTART);
}
