// A copy of the memory console's screen taken while a key loop waits (by the
// help viewer F1 calls, or by a click on a capture zone), with readers for
// its cells.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

struct ScreenShot {
  std::string help;  // the help identifier at that moment, or a label
  std::vector<uint16_t> cells;
  int cursor_column = 0, cursor_row = 0, cursor_shape = -1;
  int chr(int column, int row) const { return cells[(row - 1) * 80 + column - 1] & 0xFF; }
  int attr(int column, int row) const { return cells[(row - 1) * 80 + column - 1] >> 8; }
  std::string text(int column, int row, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += (char)chr(column + i, row);
    return s;
  }
  std::string row_text(int row) const { return text(1, row, 80); }
  // The screen row on which `words` stand, 0 when nowhere.
  int row_of(const std::string &words) const {
    for (int row = 1; row <= 25; ++row)
      if (row_text(row).find(words) != std::string::npos) return row;
    return 0;
  }
  bool shows(const std::string &words) const { return row_of(words) != 0; }
};

// The screen and the console's cursor now; a null `help` reads "(none)".
inline ScreenShot take_screen_shot(const char *help) {
  ScreenShot s;
  s.help = help ? help : "(none)";
  s.cells.assign(video_buffer, video_buffer + SCREEN_CELLS);
  console_cursor(&s.cursor_column, &s.cursor_row, &s.cursor_shape);
  return s;
}

// What a test's help viewer does: adds a shot for `help_id`, then runs the
// step of the same number, such as a click, which the key reader only looks
// at once no key is waiting. `Shot` is ScreenShot or a test's extension of it.
template <typename Shot>
void record_help_shot(std::vector<Shot> &shots, const std::vector<std::function<void()>> &steps,
                      const char *help_id) {
  shots.push_back(Shot{take_screen_shot(help_id)});
  size_t index = shots.size() - 1;
  if (index < steps.size() && steps[index]) steps[index]();
}
