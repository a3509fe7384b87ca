// The terminal writer. It owns /dev/tty in raw mode on the alternate screen,
// keeps the last frame it sent (`shown`) and turns the difference between
// that and the video buffer into the fewest bytes it can: only changed
// cells, the cheapest cursor move between them (or rewriting a short run of
// unchanged cells when that is shorter), only the attribute parts that
// changed. The whole frame goes out in one write(2). On a terminal larger
// than 80x25 the screen is drawn centred (`origin_*`) and the cells around it
// are cleared in the surround colour; the program's coordinates stay 1..80,
// 1..25, and only the absolute moves here add the origin.
#include "platform/terminal.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/signals.h"

namespace {

int out_fd = -1;
bool owns_fd = false;
volatile sig_atomic_t active = 0;
bool gone = false;
bool have_termios = false;
termios saved_termios;
termios raw_termios;

bool mouse_on = false;
bool linux_console = false;
bool colors8 = false;  // bright foregrounds as bold
bool utf8 = true;

int term_columns = SCREEN_COLUMNS;
int term_rows = SCREEN_ROWS;
bool small = false;        // smaller than 80x25
bool small_shown = false;  // the notice is on screen
// Terminal cells left of and above the centred screen (0 on an 80x25 one).
int origin_column = 0, origin_row = 0;
// Attribute the area around the screen is cleared in: the desktop's.
int surround_attr = 0x07;

uint16_t shown[SCREEN_CELLS];
bool shown_valid = false;
int cur_row = 0, cur_col = 0;  // where the terminal's cursor is; 0 = unknown
int cur_attr = -1;             // attribute of the terminal's pen; -1 = unknown
bool cursor_shown = false;
int cursor_style = 0;  // 0 unknown, 1 underline, 2 block

unsigned long long bytes_written = 0;
std::string frame;
char error_text[256] = "";

// Each CP437 byte as it is sent: UTF-8 or an ASCII look-alike.
char glyphs[256][4];
unsigned char glyph_lengths[256];

// Prepared at open so that the signal path needs no allocation.
char restore_sequence[128];
int restore_length = 0;

const char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1000l";
// xterm's 8-bit meta keys (Alt-R as "ò") cannot be told from typed text:
// mode 1036 makes Alt-letters Esc-prefixed. Its old setting is saved with
// XTSAVE and brought back with XTRESTORE; other terminals ignore both.
const char META_ESCAPE_ON[] = "\x1b[?1036s\x1b[?1036h";
const char META_ESCAPE_RESTORE[] = "\x1b[?1036r";
const char SHOW_CURSOR[] = "\x1b[?25h";
const char HIDE_CURSOR[] = "\x1b[?25l";

// Terminals that have only the 8 basic colours.
const char *const EIGHT_COLOUR_TERMS[] = {"linux", "vt100", "vt220", "ansi"};

// The PC's colour numbers have blue in bit 0 and red in bit 2; ANSI the
// other way round.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

char ascii_lookalike(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  switch (c) {
    case 0x00: case 0xFF: return ' ';
    case 0xC4: case 0xCD: return '-';
    case 0xB3: case 0xBA: return '|';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE:
      return '#';
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0x07: return '*';
    case 0xF9: case 0xFA: return '.';
    default: break;
  }
  if (c >= 0xB4 && c <= 0xDA) return '+';  // corners and junctions
  return '?';
}

void build_glyphs() {
  for (int c = 0; c < 256; c++) {
    char *g = glyphs[c];
    if (!utf8) {
      g[0] = ascii_lookalike(static_cast<unsigned char>(c));
      glyph_lengths[c] = 1;
      continue;
    }
    uint32_t cp = c == 0 ? 0x20 : cp437_to_unicode(static_cast<unsigned char>(c));
    if (cp < 0x80) {
      g[0] = static_cast<char>(cp);
      glyph_lengths[c] = 1;
    } else if (cp < 0x800) {
      g[0] = static_cast<char>(0xC0 | (cp >> 6));
      g[1] = static_cast<char>(0x80 | (cp & 0x3F));
      glyph_lengths[c] = 2;
    } else {
      g[0] = static_cast<char>(0xE0 | (cp >> 12));
      g[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      g[2] = static_cast<char>(0x80 | (cp & 0x3F));
      glyph_lengths[c] = 3;
    }
  }
}

bool locale_is_utf8() {
  const char *current = setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool yes = false;
  if (setlocale(LC_CTYPE, "")) {
    const char *codeset = nl_langinfo(CODESET);
    yes = codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
  }
  setlocale(LC_CTYPE, saved.c_str());  // leave the program's locale as it was
  return yes;
}

// write(2) of the whole buffer; a terminal that went away ends the output
// quietly (the hang-up then shuts the program down in order).
void write_out(const char *data, size_t length) {
  if (out_fd < 0 || gone) return;
  while (length > 0) {
    ssize_t n = write(out_fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      bytes_written += static_cast<unsigned long long>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    terminal_gone();
    return;
  }
}

void query_size() {
  winsize ws{};
  term_columns = SCREEN_COLUMNS;
  term_rows = SCREEN_ROWS;
  // A terminal that cannot tell its size (or says 0x0) is taken as 80x25.
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    term_columns = ws.ws_col;
    term_rows = ws.ws_row;
  }
  small = term_columns < SCREEN_COLUMNS || term_rows < SCREEN_ROWS;
  small_shown = false;
  origin_column = small ? 0 : (term_columns - SCREEN_COLUMNS) / 2;
  origin_row = small ? 0 : (term_rows - SCREEN_ROWS) / 2;
}

// Any cell beyond 80x25 is surround, also the odd one left over by centring.
bool has_surround() { return !small && (term_columns > SCREEN_COLUMNS || term_rows > SCREEN_ROWS); }

void append_number(int n) {
  char digits[12];
  int len = snprintf(digits, sizeof digits, "%d", n);
  frame.append(digits, static_cast<size_t>(len));
}

// The shortest way from the known cursor position to row/column (screen
// coordinates; the cursor position is kept in them too).
void move_to(int row, int col) {
  if (row == cur_row && col == cur_col) return;
  char best[24];
  int term_row = row + origin_row, term_col = col + origin_column;
  int best_len = snprintf(best, sizeof best,
                          term_row == 1 && term_col == 1 ? "\x1b[H" : term_col == 1 ? "\x1b[%dH" : "\x1b[%d;%dH",
                          term_row, term_col);
  char alt[24];
  int alt_len = 0;
  // A carriage return goes to the terminal's first column, which is the
  // screen's only when nothing lies left of it.
  bool return_reaches = col == 1 && origin_column == 0;
  if (cur_row > 0 && cur_col > 0) {
    if (row == cur_row) {
      int d = col - cur_col;
      if (return_reaches) alt_len = snprintf(alt, sizeof alt, "\r");
      else if (d == 1) alt_len = snprintf(alt, sizeof alt, "\x1b[C");
      else if (d > 1) alt_len = snprintf(alt, sizeof alt, "\x1b[%dC", d);
      else if (d == -1) alt_len = snprintf(alt, sizeof alt, "\x1b[D");
      else alt_len = snprintf(alt, sizeof alt, "\x1b[%dD", -d);
    } else if (row > cur_row) {
      // Line feeds only move down (output processing is off) and never
      // scroll, since the target row is on the screen.
      int d = row - cur_row;
      if (return_reaches && d <= 3) {
        alt_len = 1 + d;
        alt[0] = '\r';
        for (int k = 0; k < d; k++) alt[1 + k] = '\n';
      } else if (col == cur_col) {
        alt_len = d == 1 ? snprintf(alt, sizeof alt, "\n") : snprintf(alt, sizeof alt, "\x1b[%dB", d);
      }
    }
  }
  if (alt_len > 0 && alt_len < best_len) frame.append(alt, static_cast<size_t>(alt_len));
  else frame.append(best, static_cast<size_t>(best_len));
  cur_row = row;
  cur_col = col;
}

// Length move_to would add (for deciding whether to rewrite a gap instead).
int move_cost(int row, int col) {
  size_t before = frame.size();
  int saved_row = cur_row, saved_col = cur_col;
  move_to(row, col);
  int cost = static_cast<int>(frame.size() - before);
  frame.resize(before);
  cur_row = saved_row;
  cur_col = saved_col;
  return cost;
}

void set_attribute(int attr) {
  if (attr == cur_attr) return;
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  bool blink = (attr & 0x80) != 0;
  bool bold = colors8 && (fg & 8);
  int fg_code = (colors8 || !(fg & 8) ? 30 : 90) + ansi_colour(fg & 7);
  int bg_code = 40 + ansi_colour(bg);
  frame += "\x1b[";
  bool reset = cur_attr < 0;
  if (!reset) {
    bool old_blink = (cur_attr & 0x80) != 0;
    bool old_bold = colors8 && (cur_attr & 8);
    reset = (old_blink && !blink) || (old_bold && !bold);
  }
  if (reset) {
    frame += '0';
    if (bold) frame += ";1";
    if (blink) frame += ";5";
    frame += ';';
    append_number(fg_code);
    frame += ';';
    append_number(bg_code);
  } else {
    int old_fg = cur_attr & 0x0F, old_bg = (cur_attr >> 4) & 7;
    bool first = true;
    auto part = [&](int n) {
      if (!first) frame += ';';
      first = false;
      append_number(n);
    };
    if (bold && !(colors8 && (old_fg & 8))) part(1);
    if (blink && !(cur_attr & 0x80)) part(5);
    int old_fg_code = (colors8 || !(old_fg & 8) ? 30 : 90) + ansi_colour(old_fg & 7);
    if (fg_code != old_fg_code) part(fg_code);
    if (bg != old_bg) part(bg_code);
  }
  frame += 'm';
  cur_attr = attr;
}

void put_glyph(unsigned char c) {
  frame.append(glyphs[c], glyph_lengths[c]);
  // Autowrap is off, but after the last column where the cursor stands
  // differs between terminals: treat it as unknown.
  if (++cur_col > SCREEN_COLUMNS) cur_col = cur_row = 0;
}

// Sends the unchanged cells between the cursor and the next change again
// when that takes fewer bytes than a cursor move (and needs no attribute
// change). False: the caller moves instead.
bool rewrite_gap(const uint16_t *cells, int row, int col) {
  if (cur_row != row || cur_col <= 0 || cur_col >= col) return false;
  int cost = 0;
  int limit = move_cost(row, col);
  for (int c = cur_col; c < col; c++) {
    uint16_t cell = cells[(row - 1) * SCREEN_COLUMNS + c - 1];
    if ((cell >> 8) != cur_attr) return false;
    cost += glyph_lengths[cell & 0xFF];
    if (cost > limit) return false;
  }
  for (int c = cur_col; c < col; c++) put_glyph(cells[(row - 1) * SCREEN_COLUMNS + c - 1] & 0xFF);
  return true;
}

// Cursor styles: a thin pair of scan lines is the underline of normal
// typing, a tall one the block of insert mode; 0, bit 5 of the start line
// or a start line past the cell (1900h) hides it.
int style_of(int shape) {
  int start = (shape >> 8) & 0xFF, end = shape & 0xFF;
  if (shape == 0 || (start & 0x20) || start > 15) return 0;
  return end - start <= 2 ? 1 : 2;
}

void set_cursor_style(int style) {
  if (style == cursor_style) return;
  if (linux_console) frame += style == 1 ? "\x1b[?2c" : "\x1b[?6c";
  else frame += style == 1 ? "\x1b[4 q" : "\x1b[2 q";
  cursor_style = style;
}

void place_cursor(int column, int row, int shape) {
  int style = style_of(shape);
  if (style == 0) {
    if (cursor_shown) frame += HIDE_CURSOR;
    cursor_shown = false;
    return;
  }
  if (column < 1) column = 1;
  if (column > SCREEN_COLUMNS) column = SCREEN_COLUMNS;
  if (row < 1) row = 1;
  if (row > SCREEN_ROWS) row = SCREEN_ROWS;
  move_to(row, column);
  set_cursor_style(style);
  if (!cursor_shown) frame += SHOW_CURSOR;
  cursor_shown = true;
}

void forget_screen() {
  shown_valid = false;
  cur_row = cur_col = 0;
  cur_attr = -1;
}

// Splits the notice into centred lines that fit the terminal's width.
void show_small_notice() {
  char first[96];
  snprintf(first, sizeof first, "Terminal too small: WORKLARK needs 80x25 (now %dx%d).", term_columns, term_rows);
  const char *sentences[2] = {first, "Please enlarge the window."};
  std::string lines[8];
  int count = 0;
  for (const char *sentence : sentences) {
    std::string line;
    const char *p = sentence;
    while (*p) {
      const char *space = strchr(p, ' ');
      std::string word = space ? std::string(p, space) : std::string(p);
      p = space ? space + 1 : p + strlen(p);
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > term_columns) {
        if (count < 8) lines[count++] = line;
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    if (count < 8) lines[count++] = line;
  }
  frame.clear();
  frame += "\x1b[0m\x1b[2J";
  frame += HIDE_CURSOR;
  int top = (term_rows - count) / 2 + 1;
  if (top < 1) top = 1;
  for (int i = 0; i < count && top + i <= term_rows; i++) {
    std::string text = lines[i].substr(0, static_cast<size_t>(term_columns));
    int col = (term_columns - static_cast<int>(text.size())) / 2 + 1;
    frame += "\x1b[";
    append_number(top + i);
    frame += ';';
    append_number(col);
    frame += 'H';
    frame += text;
  }
  write_out(frame.data(), frame.size());
  frame.clear();
  cursor_shown = false;
  small_shown = true;
  forget_screen();
}

void build_restore_sequence() {
  std::string s = "\x1b[0m";
  if (mouse_on) s += MOUSE_OFF;
  if (!linux_console) s += META_ESCAPE_RESTORE;
  s += linux_console ? "\x1b[?0c" : "\x1b[0 q";
  s += "\x1b[?7h\x1b[?1049l";
  s += SHOW_CURSOR;
  restore_length = static_cast<int>(s.size());
  memcpy(restore_sequence, s.data(), s.size());
}

void enter_screen() {
  if (have_termios) tcsetattr(out_fd, TCSANOW, &raw_termios);
  std::string s = ENTER_SEQUENCE;
  if (mouse_on) s += MOUSE_ON;
  if (!linux_console) s += META_ESCAPE_ON;
  write_out(s.data(), s.size());
  cursor_shown = false;
  cursor_style = 0;
  forget_screen();
}

bool term_is(const char *term, const char *name) { return term && strcmp(term, name) == 0; }

int start(int fd, bool owned, const TerminalOptions &options) {
  out_fd = fd;
  owns_fd = owned;
  gone = false;
  linux_console = term_is(options.term, "linux");
  colors8 = false;
  for (const char *name : EIGHT_COLOUR_TERMS)
    if (term_is(options.term, name)) colors8 = true;
  mouse_on = options.mouse && !linux_console;
  utf8 = options.utf8 < 0 ? locale_is_utf8() : options.utf8 != 0;
  build_glyphs();

  have_termios = tcgetattr(fd, &saved_termios) == 0;
  if (have_termios) {
    raw_termios = saved_termios;
    // Raw: no echo, no line editing, no signal keys (Ctrl-C, Ctrl-Z and
    // Ctrl-backslash are keys), no flow control (Ctrl-S, Ctrl-Q are keys), no CR/LF
    // translation either way, 8-bit bytes; a read returns what is there.
    raw_termios.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_termios.c_oflag &= ~OPOST;
    raw_termios.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_termios.c_cflag &= ~(CSIZE | PARENB);
    raw_termios.c_cflag |= CS8;
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
  }
  build_restore_sequence();
  active = 1;
  bytes_written = 0;
  enter_screen();
  query_size();
  return 0;
}

}  // namespace

int terminal_open(bool mouse) {
  terminal_close();
  const char *term = getenv("TERM");
  if (term_is(term, "dumb")) {
    snprintf(error_text, sizeof error_text,
             "This terminal (TERM=dumb) cannot show a full screen; run WORKLARK in a terminal window.");
    return -1;
  }
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    snprintf(error_text, sizeof error_text, "WORKLARK needs a terminal: cannot open /dev/tty (%s).", strerror(errno));
    return -1;
  }
  TerminalOptions options{term, mouse, -1};
  return start(fd, true, options);
}

int terminal_open_fd(int fd, const TerminalOptions &options) {
  terminal_close();
  if (fd < 0) {
    snprintf(error_text, sizeof error_text, "No terminal to write to.");
    return -1;
  }
  return start(fd, false, options);
}

void terminal_release_from_signal() {
  if (!active || out_fd < 0) return;
  if (!gone) {
    ssize_t n = write(out_fd, restore_sequence, static_cast<size_t>(restore_length));
    (void)n;
  }
  if (have_termios) tcsetattr(out_fd, TCSANOW, &saved_termios);
}

void terminal_restore_from_signal() {
  terminal_release_from_signal();
  active = 0;
}

void terminal_close() {
  if (!active) return;
  if (!gone) write_out(restore_sequence, static_cast<size_t>(restore_length));
  if (have_termios) tcsetattr(out_fd, TCSADRAIN, &saved_termios);
  active = 0;
  if (owns_fd) close(out_fd);
  out_fd = -1;
  have_termios = false;
  mouse_on = false;
  forget_screen();
}

const char *terminal_error() { return error_text; }
bool terminal_is_open() { return active != 0; }

void terminal_present(const uint16_t *cells, int column, int row, int shape) {
  if (!active || gone) return;
  if (continue_pending()) enter_screen();  // the shell reset the modes while we were stopped
  if (resize_pending()) terminal_resized();
  if (small) {
    if (!small_shown) show_small_notice();
    return;
  }
  frame.clear();
  bool unchanged = shown_valid && memcmp(shown, cells, sizeof shown) == 0;
  if (!shown_valid) {
    // Erasing fills with the pen's background, so a surround is cleared in
    // its colour by the same sequence.
    cur_attr = -1;
    if (has_surround()) set_attribute(surround_attr & 0x7F);
    else frame += "\x1b[0m";
    frame += "\x1b[2J";
  }
  bool drawing = false;
  for (int i = 0; i < SCREEN_CELLS && !unchanged; i++) {
    if (shown_valid && shown[i] == cells[i]) continue;
    if (!drawing) {
      drawing = true;
      if (cursor_shown) frame += HIDE_CURSOR;
      cursor_shown = false;
    }
    int r = i / SCREEN_COLUMNS + 1, c = i % SCREEN_COLUMNS + 1;
    if (!rewrite_gap(cells, r, c)) move_to(r, c);
    set_attribute(cells[i] >> 8);
    put_glyph(cells[i] & 0xFF);
    shown[i] = cells[i];
  }
  shown_valid = true;
  place_cursor(column, row, shape);
  if (!frame.empty()) write_out(frame.data(), frame.size());
  frame.clear();
}

void terminal_invalidate() { forget_screen(); }

void terminal_resized() {
  if (!active) return;
  query_size();
  forget_screen();
}

bool terminal_too_small() { return active && small; }

void terminal_origin(int *column, int *row) {
  bool centred = active && !small;
  if (column) *column = centred ? origin_column : 0;
  if (row) *row = centred ? origin_row : 0;
}

void terminal_set_surround(int attribute) {
  if (attribute == surround_attr) return;
  surround_attr = attribute;
  if (has_surround()) forget_screen();
}

void terminal_bell() { write_out("\a", 1); }

int terminal_input_fd() { return active && !gone ? out_fd : -1; }

void terminal_gone() {
  if (gone) return;
  gone = true;
  signals_raise_stop();
}

bool terminal_mouse_on() { return active && mouse_on; }
bool terminal_is_linux_console() { return active && linux_console; }
bool terminal_utf8() { return utf8; }
unsigned long long terminal_bytes_written() { return bytes_written; }
