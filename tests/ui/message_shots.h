// Screens taken while a message is shown, for the tests of menu commands on
// the memory console: a timed message is shot when its delay starts (the
// virtual clock's delay observer), a message answered by a queued key when
// the key is read, one that waits with no key queued by a click on a
// capture zone in the top-right corner.
#pragma once
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"

inline std::vector<std::vector<std::string>> &message_shots() {
  static std::vector<std::vector<std::string>> shots;
  return shots;
}

inline void take_message_shot(void *, const char *, int, int, int) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(console_row_text(row));
  message_shots().push_back(rows);
}


inline void take_delay_shot(long) { take_message_shot(nullptr, nullptr, 0, 0, 0); }
inline void take_key_shot(int) { take_message_shot(nullptr, nullptr, 0, 0, 0); }

// Starts recording: at every delay, every key read, and each click armed
// with arm_message_shot.
inline void start_message_shots() {
  message_shots().clear();
  add_bar_zone(80, 1, 80, 1, take_message_shot, "", 0);
  virtual_delay_observer = take_delay_shot;
  memory_key_observer = take_key_shot;
}

inline void stop_message_shots() {
  virtual_delay_observer = nullptr;
  memory_key_observer = nullptr;
  clear_bar_zones();
  mouse_released();
}

// The next wait for a key with none queued takes a shot; the click also
// ends a message that waits for any key.
inline void arm_message_shot() { mouse_feed_click(80, 1, 0); }

// True when some recorded screen shows `words`.
inline bool some_shot_shows(const std::string &words) {
  for (const auto &rows : message_shots())
    for (const std::string &row : rows)
      if (row.find(words) != std::string::npos) return true;
  return false;
}
