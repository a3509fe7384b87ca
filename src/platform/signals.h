// The signals the program answers: the stop signals (SIGHUP, SIGTERM,
// SIGQUIT) end it in order, SIGWINCH redraws, an outside SIGTSTP stops it
// with the terminal put back, SIGCONT takes the terminal again, and a
// file-size limit (SIGXFSZ) is a failed write rather than death. Handlers
// only set flags and write a byte to a self-pipe that the waits poll.
#pragma once

// Full-screen mode: the stop, resize, stop-and-continue and fatal handlers;
// SIGINT and SIGPIPE ignored; SIGXFSZ ignored (signals_ignore_file_limit).
void signals_install();
// SIGXFSZ ignored, so a write past `ulimit -f` fails with EFBIG and is
// reported like a full disk. Line-oriented programs call it on their own.
void signals_ignore_file_limit();
// 1 once a stop signal arrived (or signals_raise_stop was called).
int stop_signal_received();
// Terminal resized since last asked (SIGWINCH, or continued after a stop).
int resize_pending();

// Platform internals shared by the console, the keyboard, the clock, the
// terminal and the raw input of the setup program (not for the layers above).
// Installs `handler` for `sig` with the sigaction `flags`; nothing blocked.
void signals_handle(int sig, void (*handler)(int), int flags);
// True when `sig` is ignored, as a caller may have left it (nohup, a shell
// without job control); such a signal stays ignored.
bool signals_ignored(int sig);
// Read end of the self-pipe the signal handlers write to (-1 before
// signals_install); the waits poll it next to the terminal.
int signals_wake_fd();
// Empties the self-pipe after a wake-up.
void signals_drain_wake();
// Acts as if SIGHUP arrived: the terminal went away.
void signals_raise_stop();
// Set once by SIGCONT (the program was stopped and continued, so the
// terminal modes must be set again); cleared by asking.
int continue_pending();
// Called from the handlers of fatal signals (SIGSEGV, SIGABRT, ...) before
// the default action, to put the terminal back. Must be async-signal-safe.
void signals_on_fatal(void (*restore)());
// Called from the SIGTSTP handler before the program stops, to hand the
// terminal back to the shell as it was (SIGCONT then sets continue_pending).
// Must be async-signal-safe. A SIGTSTP ignored at start stays ignored.
void signals_on_suspend(void (*release)());
