// Turns the bytes of standard input into the key codes the questions expect.
// Terminal escape sequences (CSI "ESC [", SS3 "ESC O", the Linux console's
// "ESC [ [") and Meta-prefixed letters become extended keys; UTF-8 text
// becomes one code page 437 character per typed character.
#include "setup/setup_keys.h"

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/raw_input.h"

namespace {

// How long the rest of an escape sequence may take to follow its Esc
// (milliseconds); a terminal sends a whole sequence in one write.
const long ESC_DELAY_MS = 25;
// Longest CSI sequence read; anything longer is cut there.
const int CSI_LIMIT = 32;

// PC scan codes.
enum Scan {
  SCAN_NONE = 0, SCAN_F1 = 59, SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75,
  SCAN_CENTER = 76, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81,
  SCAN_INS = 82, SCAN_DEL = 83, SCAN_F11 = 133, SCAN_F12 = 134, SCAN_SHIFT_TAB = 15,
};

// A second key code waiting to be returned, and one byte read too far.
int queued_key = -1;
int pushed_byte = -1;
bool input_ended = false;

// Next byte, or RAW_INPUT_TIMEOUT / RAW_INPUT_END.
int next_byte(long timeout_ms) {
  if (pushed_byte >= 0) {
    int b = pushed_byte;
    pushed_byte = -1;
    return b;
  }
  if (input_ended) return RAW_INPUT_END;
  int b = raw_input_read(timeout_ms);
  if (b == RAW_INPUT_END) input_ended = true;
  return b;
}

void push_back(int b) {
  if (b >= 0) pushed_byte = b;
}

// A pipe has no timing to go by: there the next byte decides.
long follow_delay() { return raw_input_is_terminal() ? ESC_DELAY_MS : -1; }

int extended_key(int scan) {
  queued_key = SETUP_KEY_SCAN + scan;
  return 0;
}

// Final letter of "ESC [ A", "ESC O P" and the like.
int scan_of_letter(int final) {
  switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'E': return SCAN_CENTER;
    case 'F': return SCAN_END;
    case 'H': return SCAN_HOME;
    case 'P': case 'Q': case 'R': case 'S': return SCAN_F1 + (final - 'P');
    case 'Z': return SCAN_SHIFT_TAB;
    default: return SCAN_NONE;
  }
}

// "ESC [ n ~" keys by their number n.
int scan_of_number(int n) {
  switch (n) {
    case 1: case 7: return SCAN_HOME;
    case 2: return SCAN_INS;
    case 3: return SCAN_DEL;
    case 4: case 8: return SCAN_END;
    case 5: return SCAN_PGUP;
    case 6: return SCAN_PGDN;
    case 11: case 12: case 13: case 14: case 15: return SCAN_F1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return SCAN_F1 + 5 + (n - 17);
    case 23: return SCAN_F11;
    case 24: return SCAN_F12;
    default: return SCAN_NONE;
  }
}

// Alt-letters and Alt-digits, as a terminal's Meta key sends them (Esc first).
int scan_of_alt(int c) {
  static const char *const ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int FIRST_SCAN[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  for (int r = 0; r < 3; r++)
    if (const char *p = c ? std::strchr(ROWS[r], c) : nullptr) return FIRST_SCAN[r] + int(p - ROWS[r]);
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return SCAN_NONE;
}

// The rest of a CSI sequence after "ESC [". A sequence cut short (time-out,
// end of input, a stray control byte) still counts as one extended key.
int read_csi() {
  long wait = follow_delay();
  int c = next_byte(wait);
  if (c == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    int f = next_byte(wait);
    if (f >= 'A' && f <= 'E') return extended_key(SCAN_F1 + (f - 'A'));
    push_back(f);
    return extended_key(SCAN_NONE);
  }
  int number = 0;
  bool first_parameter = true;
  for (int n = 0; n < CSI_LIMIT && c >= 0x20 && c <= 0x3F; n++) {
    if (c == ';') first_parameter = false;
    if (first_parameter && c >= '0' && c <= '9' && number < 1000) number = number * 10 + (c - '0');
    c = next_byte(wait);
  }
  if (c >= 0x40 && c <= 0x7E) return extended_key(c == '~' ? scan_of_number(number) : scan_of_letter(c));
  push_back(c);
  return extended_key(SCAN_NONE);
}

// What follows an Esc byte.
int read_after_esc() {
  int c = next_byte(follow_delay());
  if (c == '[') return read_csi();
  if (c == 'O') {
    int f = next_byte(follow_delay());
    if (f >= 0x40 && f <= 0x7E) return extended_key(scan_of_letter(f));
    push_back(f);
    return extended_key(raw_input_is_terminal() ? scan_of_alt('o') : SCAN_NONE);
  }
  if (raw_input_is_terminal() && c > 0x20 && c < 0x7F) return extended_key(scan_of_alt(c));
  push_back(c);
  return SETUP_KEY_ESC;
}

// The continuation bytes of a UTF-8 character whose lead byte is `lead`.
int read_utf8_character(int lead) {
  int more = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (!more) return SETUP_KEY_OTHER;  // a stray continuation byte or 0xF8..0xFF
  std::string bytes(1, static_cast<char>(lead));
  for (int i = 0; i < more; i++) {
    int c = next_byte(follow_delay());
    if (c < 0 || (c & 0xC0) != 0x80) {
      push_back(c);
      return SETUP_KEY_OTHER;
    }
    bytes += static_cast<char>(c);
  }
  std::string cp437;
  if (!utf8_to_cp437(bytes, cp437) || cp437.size() != 1) return SETUP_KEY_OTHER;
  return static_cast<unsigned char>(cp437[0]);
}

}  // namespace

int read_setup_key() {
  if (queued_key >= 0) {
    int key = queued_key;
    queued_key = -1;
    return key;
  }
  int b = next_byte(-1);
  if (b < 0) return SETUP_KEY_END;
  if (b == SETUP_KEY_ESC) return read_after_esc();
  if (b == '\n') return SETUP_KEY_ENTER;
  if (b >= 0x80) return read_utf8_character(b);
  return b;
}
