// Raw-mode key input on standard input for the setup program. The saved
// terminal mode is put back by raw_input_end, by an atexit hook and by the
// handlers of the stop signals, which use only async-signal-safe calls
// (tcsetattr, sigaction, raise).
#include "platform/raw_input.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

struct termios saved_mode;
struct termios raw_mode;
// Raw mode is set on the terminal right now.
volatile sig_atomic_t raw_active = 0;
// Raw mode should be on (it is switched off only while stopped by Ctrl-Z).
volatile sig_atomic_t raw_wanted = 0;
bool hooks_installed = false;

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_mode() {
  if (!raw_active) return;
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}

void apply_raw_mode() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) == 0) raw_active = 1;
}

// Puts the terminal back, then lets the signal take its default course (so
// the parent sees the process ended by it); SA_RESETHAND has restored SIG_DFL.
void on_stop_signal(int sig) {
  restore_mode();
  raw_wanted = 0;
  raise(sig);
}

// Ctrl-Z: the shell gets its terminal back as it left it while we are
// stopped; raw mode returns when the program is continued.
void on_suspend(int) {
  int saved_errno = errno;
  bool was_raw = raw_active;
  restore_mode();
  signals_handle(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);  // SA_NODEFER: stops here until SIGCONT
  signals_handle(SIGTSTP, on_suspend, SA_NODEFER | SA_RESTART);
  if (was_raw && raw_wanted) apply_raw_mode();
  errno = saved_errno;
}

void install_hooks() {
  if (hooks_installed) return;
  hooks_installed = true;
  std::atexit(raw_input_end);
  // A signal the caller ignored (nohup, background job) stays ignored.
  for (int sig : STOP_SIGNALS)
    if (!signals_ignored(sig)) signals_handle(sig, on_stop_signal, SA_RESETHAND | SA_NODEFER);
  if (!signals_ignored(SIGTSTP)) signals_handle(SIGTSTP, on_suspend, SA_NODEFER | SA_RESTART);
}

long long monotonic_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until standard input has something to read (or reports its end).
// 1 ready, 0 time-out.
int wait_readable(long timeout_ms) {
  long long deadline = timeout_ms >= 0 ? monotonic_ms() + timeout_ms : 0;
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      long long left = deadline - monotonic_ms();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    int rc = poll(&p, 1, wait);
    if (rc > 0) return 1;  // data, end of input, hang-up or error: read() tells
    if (rc == 0) return 0;
    if (errno != EINTR) return 1;
  }
}

}  // namespace

int raw_input_begin() {
  if (raw_active) return 1;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return 0;
  raw_mode = saved_mode;
  // Keys one at a time without echo; Enter arrives as CR, Ctrl-S/Ctrl-Q and
  // Ctrl-V are keys. ISIG stays on so Ctrl-C still ends the program, and
  // output processing stays on so "\n" still starts a new line.
  raw_mode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw_mode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw_mode.c_cc[VMIN] = 1;
  raw_mode.c_cc[VTIME] = 0;
  install_hooks();
  raw_wanted = 1;
  apply_raw_mode();
  if (!raw_active) raw_wanted = 0;
  return raw_active ? 1 : 0;
}

void raw_input_end() {
  raw_wanted = 0;
  restore_mode();
}

int raw_input_is_terminal() { return raw_active ? 1 : 0; }

int raw_input_read(long timeout_ms) {
  std::fflush(stdout);  // whatever was written is on the screen before we wait
  for (;;) {
    if (!wait_readable(timeout_ms)) return RAW_INPUT_TIMEOUT;
    unsigned char byte;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return RAW_INPUT_END;
    if (errno == EINTR || errno == EAGAIN) continue;
    return RAW_INPUT_END;  // EIO: the terminal went away
  }
}

void raw_output_clear_screen() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\x1b[H\x1b[2J", stdout);
}
