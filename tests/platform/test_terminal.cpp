/*
 * Tests the terminal writer by playing its output back. A test fills an array of 16-bit cells,
 * presents it, and feeds the bytes written to an emulator, whose screen must then match the array.
 * One fixture uses a packet socket, so that single frames can be counted and compared byte for
 * byte; the other uses a pseudo-terminal, for what needs a real device: modes, window size and
 * mouse reports. The writer's state is global, so a test opens it, drains the opening sequences,
 * presents, and leaves the closing to TearDown. A vanished terminal is tried in a child process,
 * because it sets a flag that stays set.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {

// Has one-, two- and three-byte forms, so it holds for code points up to 0xFFFF. U+2554 gives
// 0xE0|2, 0x80|0x15, 0x80|0x14, which is E2 95 94.
std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// A small terminal emulator of a given size: enough of the sequences the
// writer uses to rebuild the screen from its output, and strict about the
// rest (a write past the last column or a move with an unknown cursor is
// recorded as an error). Erasing fills with the pen's background, as xterm,
// tmux and the Linux console do.
struct Emulator {
  // The glyph is a string because it holds a whole UTF-8 sequence. A colour of -1 means that no
  // colour code was in force, which no expected colour equals, so a cell the writer left in
  // default colours fails the comparison.
  struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false;
  };
  int columns, rows;
  // Indexed [row][column] from 0, while the cursor below counts from 1 as the escape sequences do.
  std::vector<std::vector<Cell>> cells;
  explicit Emulator(int columns_ = SCREEN_COLUMNS, int rows_ = SCREEN_ROWS)
      : columns(columns_), rows(rows_), cells(static_cast<size_t>(rows_), std::vector<Cell>(static_cast<size_t>(columns_))) {}
  // Starting out unknown makes a writer that begins with a relative move or a bare glyph show up
  // as an error; its first move has to be absolute.
  int row = 0, col = 0;  // 1-based; 0 = unknown
  int fg = -1, bg = -1;
  bool bold = false, blink = false;
  bool cursor_visible = false;
  // Holds the number of a "CSI n SP q" sequence as it is, and 100 + n for the Linux console's "CSI
  // ? n c", so a test can tell which of the two forms was sent.
  int cursor_style = -1;
  // Counts glyphs sent, including those that land outside the screen, so the difference across a
  // frame shows how many cells it transmitted.
  int glyphs = 0;
  std::vector<std::string> errors;

  // Parameters act from left to right, so 0;1;33;44 first clears the pen and then sets it. An
  // empty list is a reset, like a single 0. A code outside this set, such as a bright background
  // of 100 to 107, is recorded as an error.
  void sgr(const std::vector<int> &params) {
    if (params.empty()) {
      fg = bg = -1;
      bold = blink = false;
    }
    for (int p : params) {
      if (p == 0) fg = bg = -1, bold = blink = false;
      else if (p == 1) bold = true;
      else if (p == 5) blink = true;
      else if (p == 22) bold = false;
      else if (p == 25) blink = false;
      else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) fg = p;
      else if (p >= 40 && p <= 47) bg = p;
      else errors.push_back("SGR " + std::to_string(p));
    }
  }

  // Private sequences (marker '?') other than cursor visibility and shape are ignored without an
  // error, so the alternate screen and mouse modes sent on opening could be fed too.
  void csi(char marker, const std::vector<int> &params, char intermediate, char final) {
    // For moves a missing or zero parameter counts as 1. Erase and colour look at the raw list
    // instead, where 0 and absent have meanings of their own.
    int p0 = params.empty() || params[0] == 0 ? 1 : params[0];
    if (marker == '?') {
      if (final == 'h' || final == 'l') {
        for (int p : params)
          if (p == 25) cursor_visible = final == 'h';
      } else if (final == 'c') {
        cursor_style = 100 + (params.empty() ? 0 : params[0]);
      }
      return;
    }
    if (intermediate == ' ' && final == 'q') {
      cursor_style = params.empty() ? 0 : params[0];
      return;
    }
    // Taken before the move, because an absolute move is itself what makes the position known; the
    // range check at the end needs the earlier state.
    bool known = row > 0 && col > 0;
    switch (final) {
      case 'H':
        row = p0;
        col = params.size() > 1 && params[1] ? params[1] : 1;
        break;
      case 'A': case 'B': case 'C': case 'D':
        if (!known) errors.push_back("relative move from an unknown position");
        if (final == 'A') row -= p0;
        if (final == 'B') row += p0;
        if (final == 'C') col += p0;
        if (final == 'D') col -= p0;
        break;
      case 'J':
        // The erase leaves the cursor where it is and takes the background in force at that
        // moment, so a colour meant for the blank cells must be sent before it.
        if (!params.empty() && params[0] == 2)
          for (auto &r : cells)
            for (Cell &c : r) {
              c = Cell{};
              c.bg = bg;
            }
        break;
      case 'm':
        sgr(params);
        break;
      default:
        errors.push_back(std::string("CSI ") + final);
    }
    // Runs after colour changes as well as moves, so a colour change while the cursor still stands
    // past the last column is an error too. The lower bounds are skipped if the position was
    // unknown beforehand, since 0 is then a legal value.
    if (row > rows || col > columns || (known && (row < 1 || col < 1))) errors.push_back("moved off the screen");
  }

  // Cursor, pen and cells carry over from call to call, but a half-read sequence does not: each
  // string has to end on a sequence and character boundary, as whole frames do.
  void feed(const std::string &s) {
    size_t i = 0;
    while (i < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        if (i + 1 < s.size() && s[i + 1] == '[') {
          i += 2;
          char marker = 0;
          if (i < s.size() && s[i] == '?') marker = s[i++];
          std::vector<int> params;
          bool any = false;
          int value = 0;
          // For "12;40" the semicolon stores 12 and the 40 is stored after the loop. The flag
          // keeps an empty list apart from an explicit 0, and makes a trailing semicolon add a 0.
          while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
            if (s[i] == ';') {
              params.push_back(value);
              value = 0;
            } else {
              value = value * 10 + (s[i] - '0');
            }
            any = true;
            i++;
          }
          if (any) params.push_back(value);
          char intermediate = 0;
          if (i < s.size() && s[i] == ' ') intermediate = s[i++];
          if (i < s.size()) csi(marker, params, intermediate, s[i++]);
        } else {
          errors.push_back("bare ESC");
          i++;
        }
        continue;
      }
      // Goes to the terminal's first column, not the screen's. On a centred screen the glyphs
      // after it would land in the margin and fail the comparison.
      if (b == '\r') {
        col = 1;
        i++;
        continue;
      }
      if (b == '\n') {
        // The column stays, as on a terminal with output processing off. A line feed on the last
        // row would scroll a real terminal and shift the whole picture, hence an error.
        if (row <= 0) errors.push_back("line feed from an unknown row");
        if (++row > rows) errors.push_back("line feed would scroll");
        i++;
        continue;
      }
      if (b == '\a') {
        i++;
        continue;
      }
      if (b < 0x20) {
        errors.push_back("control byte " + std::to_string(b));
        i++;
        continue;
      }
      // The first byte gives the length of the sequence: 0xE2 is below 0xF0, so three bytes are
      // taken as one glyph.
      size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::string glyph = s.substr(i, n);
      i += n;
      glyphs++;
      if (row < 1 || row > rows || col < 1 || col > columns) {
        errors.push_back("glyph written at row " + std::to_string(row) + " column " + std::to_string(col));
        continue;
      }
      Cell &c = cells[row - 1][col - 1];
      c.glyph = glyph;
      c.fg = fg;
      c.bg = bg;
      c.bold = bold;
      c.blink = blink;
      // After the last column this stands one past the edge. That is accepted as long as the next
      // thing sent is an absolute move or a carriage return; another glyph there is an error
      // rather than a wrap.
      col++;
    }
  }
};

// Swaps bits 0 and 2, since PC attributes have blue in bit 0 and red in bit 2 while ANSI has them
// the other way round. Blue 1 becomes 4, red 4 becomes 1, and 6 becomes 3.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Compares the emulated screen, from the terminal cell right of `left` and
// below `top`, with the cells as a 16-colour terminal should show them.
void expect_screen(const Emulator &e, const uint16_t *cells, int left = 0, int top = 0) {
  // A fatal assertion leaves just this function, so callers that go on afterwards wrap the call in
  // ASSERT_NO_FATAL_FAILURE. Emulator errors come first because they explain any wrong cells that
  // follow.
  ASSERT_TRUE(e.errors.empty()) << e.errors.front();
  for (int i = 0; i < SCREEN_CELLS; i++) {
    const Emulator::Cell &c = e.cells[static_cast<size_t>(top + i / SCREEN_COLUMNS)][static_cast<size_t>(left + i % SCREEN_COLUMNS)];
    int ch = cells[i] & 0xFF, attr = cells[i] >> 8;
    std::string glyph = utf8_of(ch == 0 ? 0x20 : cp437_to_unicode(static_cast<unsigned char>(ch)));
    // Attribute 0x1E has foreground 14 and background 1: bit 3 picks base 90, ansi(6) is 3, giving
    // 93, and the background is 40 + ansi(1) = 44. Bit 7 is blink and is masked out of the
    // background.
    int fg = ((attr & 8) ? 90 : 30) + ansi(attr & 7);
    int bg = 40 + ansi((attr >> 4) & 7);
    ASSERT_EQ(c.glyph, glyph) << "cell " << i;
    ASSERT_EQ(c.fg, fg) << "cell " << i;
    ASSERT_EQ(c.bg, bg) << "cell " << i;
    ASSERT_EQ(c.blink, (attr & 0x80) != 0) << "cell " << i;
    // Bright colours must come as codes 90 to 97 here, not as bold. Output for an eight-colour
    // terminal therefore can't be checked with this function.
    ASSERT_FALSE(c.bold) << "cell " << i;
  }
}

// The writer on one end of a packet socket: every write(2) arrives as one
// message, so frames can be counted.
class TerminalWriter : public ::testing::Test {
 protected:
  int sockets[2] = {-1, -1};
  uint16_t cells[SCREEN_CELLS];
  Emulator emulator;

  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
    // Writer and reader share one thread, so nothing is read while a frame is being written. The
    // buffers have to take a complete frame, or the write could not finish.
    int size = 1 << 20;
    setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(sockets[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    for (uint16_t &c : cells) c = 0x0720;
  }
  void TearDown() override {
    // Closing the writer sends its restoring sequences, so the sockets must still be open at this
    // point. It is harmless if a test has closed the writer already.
    terminal_close();
    close(sockets[0]);
    close(sockets[1]);
  }
  void open_writer(const char *term = "xterm-256color", bool mouse = false, int utf8 = 1) {
    TerminalOptions options{term, mouse, utf8};
    ASSERT_EQ(terminal_open_fd(sockets[0], options), 0);
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    // Must exceed the largest frame: on a packet socket the part of a message that does not fit is
    // thrown away.
    char buffer[1 << 17];
    for (;;) {
      // Without MSG_DONTWAIT the loop would hang once the queue is empty; with it, recv returns -1
      // and the loop ends.
      ssize_t n = recv(sockets[1], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      out.emplace_back(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  // Presents and returns the one frame written (fails on more than one).
  std::string present(int column = 1, int row = 1, int shape = CURSOR_NORMAL) {
    // The opening sequences must have been drained with messages() before this, or they are
    // counted as a second message and fail the check. An empty result means that the writer had
    // nothing to send.
    terminal_present(cells, column, row, shape);
    std::vector<std::string> m = messages();
    EXPECT_LE(m.size(), 1u);
    std::string frame = m.empty() ? std::string() : m[0];
    emulator.feed(frame);
    return frame;
  }
};

TEST_F(TerminalWriter, EveryFrameIsOneWriteThatRebuildsTheScreen) {
  open_writer();
  messages();
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(4711);
  const uint16_t attrs[] = {0x1B, 0x1E, 0x70, 0x07, 0x4F, 0x9E, 0x5E, 0x08};
  for (uint16_t &c : cells) c = static_cast<uint16_t>((rng() & 0xFF) | (attrs[rng() % 8] << 8));
  std::string first = present(40, 12);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  expect_screen(emulator, cells);
  EXPECT_EQ(emulator.row, 12);
  EXPECT_EQ(emulator.col, 40);
  EXPECT_TRUE(emulator.cursor_visible);

  for (int round = 0; round < 40; round++) {
    int changes = 1 + static_cast<int>(rng() % 120);
    for (int k = 0; k < changes; k++) {
      int i = static_cast<int>(rng() % SCREEN_CELLS);
      int run = 1 + static_cast<int>(rng() % 6);  // short runs leave gaps worth rewriting
      for (int j = i; j < i + run && j < SCREEN_CELLS; j++)
        cells[j] = static_cast<uint16_t>((rng() & 0xFF) | (attrs[rng() % 3] << 8));
    }
    if (round % 10 == 0) cells[SCREEN_CELLS - 1] = 0x1ECD;  // the last cell never scrolls
    int col = 1 + static_cast<int>(rng() % 80), row = 1 + static_cast<int>(rng() % 25);
    present(col, row);
    ASSERT_NO_FATAL_FAILURE(expect_screen(emulator, cells)) << "round " << round;
    EXPECT_EQ(emulator.row, row);
    EXPECT_EQ(emulator.col, col);
  }
  // The cursor is asked for where it already stands, so neither cells nor cursor give a reason to
  // write.
  EXPECT_EQ(present(emulator.col, emulator.row), "");  // nothing changed: nothing written
}

TEST_F(TerminalWriter, OneChangedCellSendsOnlyThatCell) {
  open_writer();
  messages();
  for (int i = 0; i < SCREEN_CELLS; i++) cells[i] = static_cast<uint16_t>(0x1B00 | ('a' + i % 26));
  // With a hidden cursor the writer leaves it after the last glyph instead of moving it to the
  // requested place. The exact frames below rely on that starting point.
  present(1, 1, CURSOR_HIDDEN);
  int glyphs_before = emulator.glyphs;
  // Index 9 * 80 + 19 is row 10, column 20 counted from 1. The colour is the one last sent, so the
  // frame holds no colour sequence.
  cells[9 * 80 + 19] = 0x1B00 | 'Z';
  std::string frame = present(1, 1, CURSOR_HIDDEN);
  EXPECT_EQ(emulator.glyphs - glyphs_before, 1);
  EXPECT_EQ(frame, "\x1b[10;20HZ");
  expect_screen(emulator, cells);

  // Changes one cell apart on the same row: sending the unchanged cell in
  // between again is cheaper than any cursor move.
  cells[9 * 80 + 21] = 0x1B00 | 'Y';
  cells[9 * 80 + 23] = 0x1B00 | 'X';
  frame = present(1, 1, CURSOR_HIDDEN);
  std::string expected = {static_cast<char>(cells[9 * 80 + 20] & 0xFF), 'Y',
                          static_cast<char>(cells[9 * 80 + 22] & 0xFF), 'X'};
  EXPECT_EQ(frame, expected);
  expect_screen(emulator, cells);

  // Far apart: a short relative move.
  cells[9 * 80 + 40] = 0x1B00 | 'W';
  // The last frame ended with X in column 24, leaving the cursor in column 25. Index 40 of the row
  // is column 41, hence a move of 16 to the right.
  frame = present(1, 1, CURSOR_HIDDEN);
  EXPECT_EQ(frame, "\x1b[16CW");
  expect_screen(emulator, cells);
}

TEST_F(TerminalWriter, ColoursSwapRedAndBlueAndCharactersBecomeUnicode) {
  open_writer();
  messages();
  cells[0] = 0x1EC9;  // yellow on blue, double top-left corner
  cells[1] = 0x4F01;  // white on red, smiling face
  cells[2] = 0x9E20;  // blinking yellow on blue
  cells[3] = 0x0720;
  std::string frame = present();
  // Matches just the tail of the colour sequence, so a reset or other parameter in front of it is
  // allowed.
  EXPECT_NE(frame.find("93;44m\xe2\x95\x94"), std::string::npos);  // ╔
  EXPECT_NE(frame.find("97;41m\xe2\x98\xba"), std::string::npos);  // ☺
  EXPECT_TRUE(emulator.cells[0][2].blink);
  EXPECT_FALSE(emulator.cells[0][3].blink);  // blink off needs a reset
  expect_screen(emulator, cells);
}

TEST_F(TerminalWriter, EightColourTerminalsShowBrightAsBold) {
  open_writer("linux");
  messages();
  // Attribute 0x1E is bright, so it becomes bold plus 33 instead of 93. The next cell, 0x17, has
  // the same background without the bright bit, so bold has to be switched off between them.
  cells[0] = 0x1E41;
  cells[1] = 0x1741;
  std::string frame = present();
  EXPECT_NE(frame.find("1;33;44mA"), std::string::npos);
  EXPECT_TRUE(emulator.cells[0][0].bold);
  EXPECT_EQ(emulator.cells[0][0].fg, 33);
  EXPECT_FALSE(emulator.cells[0][1].bold);
  EXPECT_EQ(emulator.cells[0][1].fg, 37);
}

TEST_F(TerminalWriter, WithoutUtf8BoxesAndShadesBecomeAsciiLookalikes) {
  open_writer("xterm", false, 0);
  messages();
  // Corner, double and single lines, a light shade and a full block, then a letter with no
  // lookalike, which becomes a question mark, a plain letter, and 0, which is shown as a space.
  const unsigned char chars[] = {0xC9, 0xCD, 0xBA, 0xC4, 0xB3, 0xB0, 0xDB, 0x82, 'k', 0x00};
  for (int i = 0; i < 10; i++) cells[i] = static_cast<uint16_t>(0x0700 | chars[i]);
  present();
  std::string row;
  for (int i = 0; i < 10; i++) row += emulator.cells[0][i].glyph;
  EXPECT_EQ(row, "+-|-|##?k ");
}

TEST_F(TerminalWriter, CursorShapesAndVisibility) {
  open_writer();
  messages();
  std::string frame = present(5, 6, CURSOR_NORMAL);
  EXPECT_NE(frame.find("\x1b[4 q"), std::string::npos);
  EXPECT_EQ(emulator.cursor_style, 4);
  EXPECT_TRUE(emulator.cursor_visible);
  frame = present(5, 6, CURSOR_INSERT);
  // With cells and position unchanged the frame is the shape sequence alone, with no cursor move
  // or repeated show sequence.
  EXPECT_EQ(frame, "\x1b[2 q");
  frame = present(5, 6, CURSOR_HIDDEN);
  EXPECT_EQ(frame, "\x1b[?25l");
  present(7, 6, 0x1900);  // start line 25: hidden as well
  EXPECT_FALSE(emulator.cursor_visible);
  present(7, 6, CURSOR_NORMAL);
  EXPECT_TRUE(emulator.cursor_visible);
  EXPECT_EQ(emulator.col, 7);
  EXPECT_EQ(emulator.cursor_style, 4);

  terminal_close();
  messages();
  open_writer("linux");
  messages();
  present(1, 1, CURSOR_INSERT);
  EXPECT_EQ(emulator.cursor_style, 106);
}

TEST_F(TerminalWriter, OpenEntersAndCloseRestoresOnce) {
  open_writer("xterm", true);
  std::vector<std::string> m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(m[0].find("\x1b[?1000h\x1b[?1006h"), std::string::npos);
  EXPECT_NE(m[0].find("\x1b[?1036s\x1b[?1036h"), std::string::npos);  // Esc-prefixed Alt keys
  EXPECT_TRUE(terminal_mouse_on());
  present();
  terminal_close();
  m = messages();
  ASSERT_EQ(m.size(), 1u);
  // Compared in full, because whatever is left out here would stay switched on in the user's
  // shell: colours, mouse reports, the meta key setting, cursor shape, line wrap, screen and
  // cursor.
  EXPECT_EQ(m[0], "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?1036r\x1b[0 q\x1b[?7h\x1b[?1049l\x1b[?25h");
  terminal_close();
  EXPECT_TRUE(messages().empty());
  terminal_present(cells, 1, 1, CURSOR_NORMAL);  // closed: nothing
  EXPECT_TRUE(messages().empty());

  open_writer("linux", true);  // no mouse on the Linux console
  m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].find("1000h"), std::string::npos);
  EXPECT_EQ(m[0].find("1036"), std::string::npos);  // the console sends Esc-prefixed Alt keys itself
  EXPECT_FALSE(terminal_mouse_on());
}

TEST_F(TerminalWriter, InvalidateRepaintsEverything) {
  open_writer();
  messages();
  present();
  EXPECT_EQ(present(), "");
  terminal_invalidate();
  // The cells have not changed since the last frame, so a count of SCREEN_CELLS shows that the
  // writer forgot what it had sent and skipped nothing, blanks included.
  int before = emulator.glyphs;
  std::string frame = present();
  EXPECT_EQ(frame.find("\x1b[0m\x1b[2J"), 0u);
  EXPECT_EQ(emulator.glyphs - before, SCREEN_CELLS);
}

// A pseudo-terminal: raw mode, the size check and the notice.
class PtyTerminal : public ::testing::Test {
 protected:
  int master = -1, slave = -1;
  uint16_t cells[SCREEN_CELLS];
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // Character 0xB0 is the light shade, E2 96 91 in UTF-8. It does not occur in the notice, so
    // finding or counting it tells whether screen cells were drawn.
    for (uint16_t &c : cells) c = 0x1BB0;
  }
  void TearDown() override {
    terminal_close();
    close(slave);
    close(master);
  }
  // Changes the size that the slave side reports. A test that does this while the writer is open
  // calls terminal_resized itself afterwards.
  void set_size(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
  }
  // Takes everything until 50 ms pass without a byte, since one frame may arrive in several reads.
  // Also called just to discard output.
  std::string output() {
    std::string out;
    char buffer[65536];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
};

TEST_F(PtyTerminal, RawModeWhileOpenAndTheModesComeBackOnClose) {
  // The comparison is with the modes found before opening, not with fixed values, because the
  // defaults of a new pseudo-terminal are the system's choice.
  termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  TerminalOptions options{"xterm", false, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  terminal_close();
  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(PtyTerminal, TooSmallShowsANoticeAndAResizeRepaints) {
  set_size(60, 20);
  TerminalOptions options{"xterm", false, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  output();
  EXPECT_TRUE(terminal_too_small());
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  std::string notice = output();
  EXPECT_NE(notice.find("Terminal too small: WORKLARK needs 80x25 (now 60x20)."), std::string::npos);
  EXPECT_NE(notice.find("Please enlarge the window."), std::string::npos);
  EXPECT_EQ(notice.find("\xe2\x96\x91"), std::string::npos);  // no screen cells
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  EXPECT_EQ(output(), "");  // the notice is shown once

  set_size(100, 30);
  terminal_resized();
  EXPECT_FALSE(terminal_too_small());
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  std::string frame = output();
  EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
  size_t shades = 0;
  for (size_t at = frame.find("\xe2\x96\x91"); at != std::string::npos; at = frame.find("\xe2\x96\x91", at + 1)) shades++;
  EXPECT_EQ(shades, static_cast<size_t>(SCREEN_CELLS));
}

// Larger than 80x25: the screen is drawn centred, the cells around it are
// blanks in the desktop's background, every move lands inside the centred
// area (no carriage return to the terminal's first column), and a resize or
// a new desktop colour repaints it where it now belongs.
TEST_F(PtyTerminal, ALargerTerminalShowsTheScreenCentredInTheDesktopColour) {
  set_size(120, 40);
  terminal_set_surround(0x1B);  // light cyan on blue
  TerminalOptions options{"xterm", false, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  output();
  int left = -1, top = -1;
  terminal_origin(&left, &top);
  // (120 - 80) / 2 = 20 columns and (40 - 25) / 2 = 7 rows, the odd row going below the screen.
  EXPECT_EQ(left, 20);
  EXPECT_EQ(top, 7);

  std::mt19937 rng(99);
  for (int i = 0; i < SCREEN_CELLS; i++) cells[i] = static_cast<uint16_t>(0x1E00 | ('A' + rng() % 26));
  Emulator e(120, 40);
  terminal_present(cells, 40, 12, CURSOR_NORMAL);
  e.feed(output());
  ASSERT_NO_FATAL_FAILURE(expect_screen(e, cells, 20, 7));
  EXPECT_EQ(e.row, 12 + 7);
  EXPECT_EQ(e.col, 40 + 20);
  // The screen covers rows 7 to 31 and columns 20 to 99, counted from 0. The points include the
  // cells directly beside its left and right edges, the rows directly above and below it, and two
  // far corners.
  const int around[][2] = {{0, 0}, {6, 50}, {7, 19}, {7, 100}, {31, 0}, {32, 60}, {39, 119}};
  for (const auto &at : around) {
    EXPECT_EQ(e.cells[at[0]][at[1]].glyph, " ") << at[0] << "," << at[1];
    EXPECT_EQ(e.cells[at[0]][at[1]].bg, 44) << at[0] << "," << at[1];
  }

  // Changes in the first column of the screen on rows below each other.
  for (int round = 0; round < 20; round++) {
    // About half of the changes hit column 0, where a carriage return would be the tempting short
    // move but would end up in the margin.
    for (int r = 0; r < SCREEN_ROWS; r += 1 + static_cast<int>(rng() % 3))
      cells[r * SCREEN_COLUMNS + static_cast<int>(rng() % 2) * static_cast<int>(rng() % SCREEN_COLUMNS)] =
          static_cast<uint16_t>(0x7100 | ('a' + rng() % 26));
    terminal_present(cells, 1, 1 + round, CURSOR_NORMAL);
    e.feed(output());
    ASSERT_NO_FATAL_FAILURE(expect_screen(e, cells, 20, 7)) << "round " << round;
    EXPECT_EQ(e.col, 1 + 20);
  }

  set_size(100, 30);
  terminal_resized();
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  // A new emulator starts with blank cells in default colours, so it matches only if the frame
  // repaints everything, margins included, without relying on earlier output.
  Emulator resized(100, 30);
  resized.feed(output());
  ASSERT_NO_FATAL_FAILURE(expect_screen(resized, cells, 10, 2));
  EXPECT_EQ(resized.cells[0][0].bg, 44);
  EXPECT_EQ(resized.cells[29][99].bg, 44);

  // No resize this time: the new colour alone has to cause a full repaint. Background 0 is code
  // 40.
  terminal_set_surround(0x07);
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  Emulator recoloured(100, 30);
  recoloured.feed(output());
  ASSERT_NO_FATAL_FAILURE(expect_screen(recoloured, cells, 10, 2));
  EXPECT_EQ(recoloured.cells[0][0].bg, 40);
}

// Mouse reports from a larger terminal come to the screen's own cells; a
// press around the screen is no click.
TEST_F(PtyTerminal, MouseReportsAreMappedToTheCentredScreen) {
  set_size(120, 40);
  TerminalOptions options{"xterm", true, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  mouse_set_present(true);
  keyboard_clear();
  output();
  auto report = [&](const std::string &bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The pty hands the bytes to the other side later, longer on a loaded
    // machine: wait until they are all there to be read.
    int waiting = 0;
    for (int tries = 0; tries < 5000; ++tries) {
      ASSERT_EQ(ioctl(slave, FIONREAD, &waiting), 0);
      if (waiting >= static_cast<int>(bytes.size())) break;
      usleep(2000);
    }
    ASSERT_GE(waiting, static_cast<int>(bytes.size()));
  };
  // Coordinates count from 1; a final M is a press, a final m a release. Both reports are waiting
  // before the first query, which must still see the button down, while the query after the
  // position sees it up.
  report("\x1b[<0;56;10M\x1b[<0;56;10m");  // the Reports title on a centred menu bar
  EXPECT_EQ(mouse_driver_buttons(), 1);
  int x = -1, y = -1;
  mouse_driver_position(&x, &y);
  // Positions are in units of 8 per cell: column 56 less the margin of 20 is the screen's column
  // 36, or 35 from 0, giving 280. Row 10 gives 2 * 8 = 16.
  EXPECT_EQ(x, (56 - 20 - 1) * 8);
  EXPECT_EQ(y, (10 - 7 - 1) * 8);
  EXPECT_EQ(mouse_driver_buttons(), 0);

  report("\x1b[<0;5;3M\x1b[<0;5;3m");  // left of and above the screen
  EXPECT_EQ(mouse_driver_buttons(), 0);
  mouse_driver_position(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  report("\x1b[<2;120;40M");  // right button past the bottom-right corner
  EXPECT_EQ(mouse_driver_buttons(), 0);
  mouse_driver_position(&x, &y);
  // Column 120 would be 99 from the screen's edge and is held at 79; row 40 would be 32 and is
  // held at 24. The position follows the pointer to the edge although the press is dropped.
  EXPECT_EQ(x, 79 * 8);
  EXPECT_EQ(y, 24 * 8);
  report("\x1b[<0;100;31M\x1b[<0;100;31m");  // the bottom-right cell of the screen
  EXPECT_EQ(mouse_driver_buttons(), 1);
  // The mouse and keyboard state outlives the fixture, so unread reports and the mouse setting are
  // cleared for the tests that follow.
  keyboard_clear();
  mouse_set_present(false);
}

TEST_F(PtyTerminal, ANarrowTerminalGetsTheNoticeWrapped) {
  set_size(30, 10);
  TerminalOptions options{"xterm", false, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  output();
  terminal_present(cells, 1, 1, CURSOR_NORMAL);
  std::string notice = output();
  // The text up to the program's name takes 28 of the 30 columns, so the next word no longer fits
  // and the line breaks in front of it.
  EXPECT_NE(notice.find("Terminal too small: WORKLARK"), std::string::npos);
  EXPECT_NE(notice.find("needs 80x25 (now 30x10)."), std::string::npos);
  EXPECT_NE(notice.find("Please enlarge the window."), std::string::npos);
}

// A terminal that went away is no error: the writer stops and the program
// is asked to shut down as on a hang-up. Run in a child, since the stop
// flag stays set for the rest of the process.
TEST(TerminalGone, WriteFailureStopsQuietly) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
  // Closed before the fork, so that the child holds no copy of the reading end; with one still
  // open, the write would succeed.
  close(sockets[1]);  // the reader is gone before anything is written
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGPIPE would kill the child at the first write; ignored, the write
    // returns an error that the writer can act on.
    signal(SIGPIPE, SIG_IGN);
    TerminalOptions options{"xterm", false, 1};
    static uint16_t cells[SCREEN_CELLS];
    if (terminal_open_fd(sockets[0], options) != 0) _exit(2);
    terminal_present(cells, 1, 1, CURSOR_NORMAL);
    terminal_close();
    // _exit skips the exit handlers and stream buffers copied from the test runner. Status 1 means
    // that no stop was requested, 2 that opening failed.
    _exit(stop_signal_received() ? 0 : 1);
  }
  close(sockets[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
