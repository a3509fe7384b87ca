// Keyboard and mouse driver stand-in. Keys arrive as the
// program's 16-bit codes: character codes for ordinary keys, scan code + 128
// for extended keys.
#pragma once
#include <cstdint>
#include <string>

enum KeyCode : int {
  KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_CTRL_ENTER = 10, KEY_ENTER = 13, KEY_ESC = 27,
  KEY_CTRL_PGUP = 132, KEY_SHIFT_TAB = 143,
  KEY_ALT_Q = 144, KEY_ALT_W = 145, KEY_ALT_E = 146, KEY_ALT_R = 147, KEY_ALT_T = 148,
  KEY_ALT_Y = 149, KEY_ALT_U = 150, KEY_ALT_I = 151, KEY_ALT_O = 152, KEY_ALT_P = 153,
  KEY_ALT_A = 158, KEY_ALT_S = 159, KEY_ALT_D = 160, KEY_ALT_F = 161, KEY_ALT_G = 162,
  KEY_ALT_H = 163, KEY_ALT_J = 164, KEY_ALT_K = 165, KEY_ALT_L = 166,
  KEY_ALT_Z = 172, KEY_ALT_X = 173, KEY_ALT_C = 174, KEY_ALT_V = 175, KEY_ALT_B = 176,
  KEY_ALT_N = 177, KEY_ALT_M = 178,
  KEY_F1 = 187, KEY_F2 = 188, KEY_F3 = 189, KEY_F4 = 190, KEY_F5 = 191,
  KEY_F6 = 192, KEY_F7 = 193, KEY_F8 = 194, KEY_F9 = 195, KEY_F10 = 196,
  KEY_HOME = 199, KEY_UP = 200, KEY_PGUP = 201, KEY_LEFT = 203, KEY_RIGHT = 205,
  KEY_END = 207, KEY_DOWN = 208, KEY_PGDN = 209, KEY_INS = 210, KEY_DEL = 211,
  KEY_CTRL_F5 = 226, KEY_ALT_F1 = 232,
  KEY_CTRL_LEFT = 243, KEY_CTRL_RIGHT = 244, KEY_CTRL_END = 245, KEY_CTRL_PGDN = 246,
  KEY_CTRL_HOME = 247,
  // Ctrl-letters: the letter's code less 64 (Ctrl-I is also Tab).
  KEY_CTRL_B = 2, KEY_CTRL_C = 3, KEY_CTRL_D = 4, KEY_CTRL_F = 6, KEY_CTRL_I = 9,
  KEY_CTRL_K = 11, KEY_CTRL_L = 12, KEY_CTRL_O = 15, KEY_CTRL_P = 16, KEY_CTRL_S = 19,
  KEY_CTRL_T = 20, KEY_CTRL_U = 21, KEY_CTRL_V = 22, KEY_CTRL_X = 24, KEY_CTRL_Y = 25,
  KEY_CTRL_Z = 26,
};

// 1 when a key is waiting (decoding whatever bytes have arrived).
int keyboard_key_waiting();
// Next key, blocking; 0 when the wait was ended by a stop signal. With the
// memory backend nothing more can arrive once the queued keys and fed bytes
// are used up, so it returns 0 then instead of blocking.
int keyboard_read();
// Waits up to timeout_ms (-1 = forever) for a key, a mouse event or a stop
// signal, without spinning; shows the screen (console_present) before it
// blocks. 1 if something arrived, 0 on time-out. With the memory backend it
// never blocks on input: a virtual clock is advanced by the time-out, a
// real one waited out, and -1 returns at once.
int keyboard_wait(long timeout_ms);
// 1 when no key can ever arrive any more: the memory backend once its
// queued keys and fed bytes are used up. A terminal can always send more.
int keyboard_input_exhausted();

// Decoder, usable on its own: feeds terminal bytes, then keys come out of
// keyboard_read/keyboard_key_waiting. Tests also queue key codes directly.
void keyboard_feed_bytes(const std::string &bytes);
// Tests on the memory console: called with each key as it is read, while
// the screen still shows what the key answers; null by default.
extern void (*memory_key_observer)(int key);
void keyboard_queue_key(int key);
void keyboard_clear();

// Mouse driver stand-in. Positions in 8-pixel units like the PC driver.
int mouse_driver_reset();  // 1 when present
void mouse_driver_show(bool visible);
void mouse_driver_position(int *x_pixels, int *y_pixels);
void mouse_driver_set_position(int x_pixels, int y_pixels);
// Button bits (bit 0 left, bit 1 right) as of now; a press and release that
// both happened since the previous call still show as down once, so a poll
// that compares calls never misses a quick click.
int mouse_driver_buttons();
// Tests: a click (press + release) at a screen column/row; button 0 or 1.
void mouse_feed_click(int column, int row, int button);
// Presence as mouse_driver_reset will report it. console_open sets it (the
// terminal's mouse reporting, or the memory backend's `mouse` argument);
// tests may set it afterwards.
void mouse_set_present(bool present);

// Mouse stand-in: the show/hide flag (tests).
bool mouse_driver_visible();
