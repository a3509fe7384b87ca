// Shared set-up of the tests that drive the screen on the memory console:
// a fresh screen with the virtual clock, no key waiting and no hooks, and the
// way back afterwards. Each fixture adds its own state on top.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/screen.h"
#include "ui/windows.h"

// The hooks and flags of the key reader as the program starts.
inline void reset_key_reader_state() {
  help_viewer = nullptr;
  help_id_provider = nullptr;
  current_help_id = nullptr;
  dial_hook = nullptr;
  in_help = 0;
  shutdown_requested = 0;
  pending_key = 0;
  clock_frozen = 0;
}

// Opens the memory console, with or without a mouse, and the screen in
// display `mode` (scheme 1 on the shaded desktop). The clock on the title
// line keeps running unless the test sets clock_frozen. A wait for keys that
// never come ends the test program after 30 seconds instead of hanging it.
// Call inside ASSERT_NO_FATAL_FAILURE.
inline void start_memory_screen(bool mouse, int mode = 2) {
  alarm(30);
  ASSERT_EQ(console_open(CONSOLE_MEMORY, mouse), 0);
  clock_use_virtual(true);
  keyboard_clear();
  reset_key_reader_state();
  init_screen(mode, 1, 0xB0, 1);
}

inline void stop_memory_screen() {
  while (close_window()) {
  }
  shutdown_screen();
  keyboard_clear();
  reset_key_reader_state();
  console_close();
  alarm(0);
}
