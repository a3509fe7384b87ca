// Bytes the terminal writer sends for a full repaint and for a one-row
// change of a typical screen (desktop shade, title line, a framed window),
// and the time it takes to compute a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/terminal.h"

namespace {

uint16_t screen[SCREEN_CELLS];

void put(int col, int row, const char *text, int attr) {
  for (int i = 0; text[i] && col + i <= SCREEN_COLUMNS; i++)
    screen[(row - 1) * SCREEN_COLUMNS + col - 1 + i] = static_cast<uint16_t>((attr << 8) | static_cast<unsigned char>(text[i]));
}

void build_screen() {
  for (uint16_t &c : screen) c = 0x1BB0;  // light shade, light cyan on blue
  for (int col = 1; col <= SCREEN_COLUMNS; col++) screen[col - 1] = 0x1E20;
  put(2, 1, "WORKLARK  12:34:56", 0x1E);
  // A framed window from column 10, row 5 to column 70, row 20.
  for (int row = 5; row <= 20; row++)
    for (int col = 10; col <= 70; col++) {
      unsigned char ch = ' ';
      if (row == 5 || row == 20) ch = 0xCD;
      if (col == 10 || col == 70) ch = 0xBA;
      if (row == 5 && col == 10) ch = 0xC9;
      if (row == 5 && col == 70) ch = 0xBB;
      if (row == 20 && col == 10) ch = 0xC8;
      if (row == 20 && col == 70) ch = 0xBC;
      screen[(row - 1) * SCREEN_COLUMNS + col - 1] = static_cast<uint16_t>(0x1F00 | ch);
    }
  for (int row = 6; row <= 19; row++) put(12, row, "Task 1042  Replace the backup tapes   Open", 0x1B);
  put(1, 25, "  Help  Aux  Tag  Up  Dn  PgUp  PgDn  Top  End  Mdfy  Dial  Memo  Add  Del  Quit ", 0x5E);
}

int open_sink() {
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  TerminalOptions options{"xterm-256color", false, 1};
  terminal_open_fd(fd, options);
  return fd;
}

// Bytes the writer sends for one frame showing the screen.
unsigned long long present_bytes(int cursor_row) {
  unsigned long long before = terminal_bytes_written();
  terminal_present(screen, 12, cursor_row, CURSOR_NORMAL);
  return terminal_bytes_written() - before;
}

void report_and_close(benchmark::State &state, unsigned long long bytes, int fd) {
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  terminal_close();
  close(fd);
}

void BM_FullRepaint(benchmark::State &state) {
  build_screen();
  int fd = open_sink();
  unsigned long long bytes = 0;
  for (auto _ : state) {
    terminal_invalidate();
    bytes = present_bytes(6);
  }
  report_and_close(state, bytes, fd);
}
BENCHMARK(BM_FullRepaint);

// One row of the window changes colour (a highlight bar drawn or removed).
void BM_OneRowChange(benchmark::State &state) {
  build_screen();
  int fd = open_sink();
  terminal_present(screen, 12, 6, CURSOR_NORMAL);
  unsigned long long bytes = 0;
  int row = 6;
  for (auto _ : state) {
    for (int col = 11; col <= 69; col++) {
      uint16_t &c = screen[(row - 1) * SCREEN_COLUMNS + col - 1];
      c = static_cast<uint16_t>((c & 0xFF) | ((c >> 8) == 0x5E ? 0x1B00 : 0x5E00));
    }
    bytes = present_bytes(row);
    row = row == 19 ? 6 : row + 1;
  }
  report_and_close(state, bytes, fd);
}
BENCHMARK(BM_OneRowChange);

// Nothing changed: the idle program's present must cost nothing.
void BM_NoChange(benchmark::State &state) {
  build_screen();
  int fd = open_sink();
  terminal_present(screen, 12, 6, CURSOR_NORMAL);
  unsigned long long bytes = 0;
  for (auto _ : state) {
    bytes = present_bytes(6);
  }
  report_and_close(state, bytes, fd);
}
BENCHMARK(BM_NoChange);

}  // namespace

BENCHMARK_MAIN();
