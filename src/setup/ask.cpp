// The question loop: one key at a time, refused keys are answered in place
// without redrawing the screen.
#include "setup/ask.h"

#include <cstdio>
#include <cstring>

#include "setup/setup_keys.h"
#include "setup/setup_output.h"

namespace {

// How long an accepted answer stays on the screen (milliseconds).
const long ANSWER_SHOWN_MS = 2000;

bool accepts(const SetupScreen &screen, int key) {
  // The second code of an extended key is never a character, so an arrow's
  // scan code (Right is 77, 'M') cannot answer a question.
  return key > 0 && key < 0x80 && std::strchr(screen.accepted, key) != nullptr;
}

void show_answer(int key) {
  if (key == SETUP_KEY_ENTER) {
    setup_write("(ENTER)\n");
    return;
  }
  char text[8];
  std::snprintf(text, sizeof text, "(%c)\n", key);
  setup_write(text);
}

[[noreturn]] void cancel_setup() {
  setup_write("(ESC)\n");
  setup_write("\nSetup Canceled...\n\n");
  setup_exit(0);
}

// The answers ran out before the questions did: nothing is written, and the
// caller learns from the status that setup did not finish.
[[noreturn]] void input_ended() {
  setup_write("\nInput Ended, Setup Canceled...\n\n");
  setup_exit(1);
}

}  // namespace

int ask(const SetupScreen &screen) {
  setup_clear_screen();
  setup_write(SETUP_HEADER);
  setup_write("\n");
  setup_write(screen.text);
  setup_write("\n");
  for (;;) {
    int key = read_setup_key();
    if (key == SETUP_KEY_END) input_ended();
    if (key == SETUP_KEY_ESC) cancel_setup();
    if (accepts(screen, key)) {
      show_answer(key);
      setup_wait(ANSWER_SHOWN_MS);
      return key;
    }
    setup_write("\nInvalid Response, Try Again.\n\n");
  }
}
