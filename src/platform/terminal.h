// The terminal writer: shows the 2000 cells of the video buffer on a
// terminal in raw mode on its alternate screen. It keeps a copy of what the
// terminal shows and sends only the differences, one write per frame.
#pragma once
#include <cstdint>

struct TerminalOptions {
  const char *term;  // the TERM name: "linux" (console), "vt100", "xterm-256color", ...
  bool mouse;        // turn mouse reporting on (never on the Linux console)
  int utf8;          // 1 UTF-8 characters, 0 ASCII look-alikes, -1 ask the locale
};

// Opens /dev/tty with TERM and the locale of the environment. 0 or -1
// (message in terminal_error()).
int terminal_open(bool mouse);
// Test seam: writes to `fd` (a pseudo-terminal, pipe or socket). Raw mode is
// set only when fd is a terminal; the descriptor stays the caller's.
int terminal_open_fd(int fd, const TerminalOptions &options);
// Mouse off, cursor shown and reset, colours reset, main screen, modes
// restored. Safe to call twice and when nothing is open.
void terminal_close();
// The same from a signal handler: only async-signal-safe calls.
void terminal_restore_from_signal();
// Hands the terminal back for a stop (SIGTSTP) from a signal handler, as
// terminal_restore_from_signal does, but stays open: after SIGCONT the next
// present takes the terminal again and repaints everything.
void terminal_release_from_signal();
const char *terminal_error();
bool terminal_is_open();

// Shows `cells` with the cursor at column/row (1-based) in `shape` (a PC
// scan-line pair; 0 hides it). Writes nothing when nothing changed.
void terminal_present(const uint16_t *cells, int column, int row, int shape);
// Forgets what the terminal shows: the next present repaints everything.
void terminal_invalidate();
// Asks the terminal for its size again (after SIGWINCH) and repaints.
void terminal_resized();
// The terminal is smaller than 80x25; it shows a notice instead of the screen.
bool terminal_too_small();
// Where the screen sits on a larger terminal: the terminal columns left of
// it and rows above it (0, 0 on an 80x25 terminal or when closed). The
// terminal's mouse reports are shifted back by these.
void terminal_origin(int *column, int *row);
// The attribute the area around a centred screen is cleared in (the
// desktop colour); a change repaints it.
void terminal_set_surround(int attribute);
void terminal_bell();

// Descriptor to read keys from (-1 when closed or the terminal went away).
int terminal_input_fd();
// The terminal stopped taking output or input (hang-up).
void terminal_gone();
bool terminal_mouse_on();
bool terminal_is_linux_console();
bool terminal_utf8();
unsigned long long terminal_bytes_written();
