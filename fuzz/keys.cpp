// Fuzz target: arbitrary terminal bytes through the key decoder on its own
// and through the keyboard on the memory backend. Nothing may crash; every
// unit decoded takes at least one byte and no more than there are; a key is a
// code from 1 to 255; once the escape delay has passed only a bracketed paste
// may still wait; and the decoder is never left stuck: after any input, the
// end of a paste and one typed letter bring that letter out.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/console.h"

namespace {

constexpr size_t MAX_INPUT_BYTES = 12000;  // more than the keyboard's 4096-byte buffer
const char PASTE_END[] = "\x1b[201~";

void check_unit(const Decoded &d, int remaining) {
  FUZZ_CHECK(d.length >= 1 && d.length <= remaining);
  switch (d.kind) {
    case DECODE_KEY: FUZZ_CHECK(d.key >= 1 && d.key <= 255); break;
    case DECODE_MOUSE: FUZZ_CHECK(d.mouse.button >= 0 && d.mouse.button <= 3); break;
    case DECODE_NOTHING:
    case DECODE_UNMAPPED: break;
    default: FUZZ_CHECK(!"unknown decode kind");
  }
}

// Decodes the whole buffer with the escape delay over (final), as the
// keyboard does once input stops.
void decode_all_final(const uint8_t *data, int size, bool utf8) {
  DecoderState state{false, utf8};
  int position = 0;
  while (position < size) {
    Decoded d = decode_input(&state, data + position, size - position, true);
    if (d.kind == DECODE_NEED_MORE) {
      FUZZ_CHECK(state.in_paste);
      FUZZ_CHECK(size - position < static_cast<int>(sizeof PASTE_END) - 1);
      break;
    }
    check_unit(d, size - position);
    position += d.length;
  }
}

// Decodes as bytes arrive one at a time without the delay passing: a unit
// that needs more waits, and then the next byte is added.
void decode_growing(const uint8_t *data, int size) {
  DecoderState state{false, true};
  int position = 0;
  int end = position;
  while (end < size) {
    ++end;
    for (;;) {
      if (position >= end) break;
      Decoded d = decode_input(&state, data + position, end - position, false);
      if (d.kind == DECODE_NEED_MORE) break;
      check_unit(d, end - position);
      position += d.length;
    }
  }
}

// Reads keys until the memory backend has none left. The last key read, or -1.
int drain_keyboard(size_t most) {
  int last = -1;
  for (size_t n = 0; n <= most; ++n) {
    int key = keyboard_read();
    if (key == 0) return last;
    FUZZ_CHECK(key >= 1 && key <= 255);
    last = key;
  }
  FUZZ_CHECK(!"more keys came out than bytes went in");
  return last;
}

void check_mouse() {
  FUZZ_CHECK((mouse_driver_buttons() & ~3) == 0);
  int x = -1, y = -1;
  mouse_driver_position(&x, &y);
  FUZZ_CHECK(x >= 0 && x <= (SCREEN_COLUMNS - 1) * 8);
  FUZZ_CHECK(y >= 0 && y <= (SCREEN_ROWS - 1) * 8);
}

// The input is fed in pieces whose sizes come from its first byte, with the
// keyboard polled in between, then all keys are read; then a paste end and
// "x" must come out as the key 'x'.
void feed_keyboard(const uint8_t *data, size_t size) {
  keyboard_clear();
  mouse_set_present(true);
  mouse_driver_reset();
  size_t piece = size ? 1 + data[0] % 64 : 1;
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    keyboard_feed_bytes(std::string(reinterpret_cast<const char *>(data) + at, n));
    keyboard_key_waiting();
  }
  drain_keyboard(size);
  check_mouse();
  keyboard_feed_bytes(std::string(PASTE_END) + "x");
  FUZZ_CHECK(drain_keyboard(sizeof PASTE_END + 1) == 'x');
  keyboard_clear();
  mouse_set_present(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  int length = static_cast<int>(size);
  decode_all_final(data, length, true);
  decode_all_final(data, length, false);
  decode_growing(data, length);
  FUZZ_CHECK(key_with_ctrl(size ? data[0] : 0) >= 0);
  feed_keyboard(data, size);
  return 0;
}
