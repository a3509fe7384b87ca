// Table-driven decoder of terminal input. The forms understood:
//   CSI  ESC [ params final    xterm, tmux, rxvt, PuTTY, Linux console
//   SS3  ESC O [params] final  xterm application cursor keys and F1-F4
//   ESC [ [ A..E               Linux console F1-F5
//   ESC [ < b;x;y M/m          SGR mouse report; ESC [ M b x y legacy report
//   ESC [ 200~ ... ESC [ 201~  bracketed paste (dropped)
//   ESC letter                 Alt-letter; ESC ESC seq: Alt + that key (rxvt)
// Modifier parameters are 1 + Shift 1 + Alt 2 + Ctrl 4 (xterm convention).
#include "platform/key_decoder.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"

namespace {

constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

// PC scan codes of the letters A..Z; the Alt-letter key is scan code + 128.
const unsigned char LETTER_SCAN_CODES[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The PC codes of a key with Shift, Ctrl or Alt held; 0 where the PC has no
// code of its own (the plain key is delivered then).
struct ModifiedKey {
  int base, shift, ctrl, alt;
};
const ModifiedKey MODIFIED_KEYS[] = {
    {KEY_F1, 212, 222, KEY_ALT_F1}, {KEY_F2, 213, 223, 233}, {KEY_F3, 214, 224, 234},
    {KEY_F4, 215, 225, 235},        {KEY_F5, 216, KEY_CTRL_F5, 236}, {KEY_F6, 217, 227, 237},
    {KEY_F7, 218, 228, 238},        {KEY_F8, 219, 229, 239}, {KEY_F9, 220, 230, 240},
    {KEY_F10, 221, 231, 241},
    {KEY_LEFT, 0, KEY_CTRL_LEFT, 0}, {KEY_RIGHT, 0, KEY_CTRL_RIGHT, 0},
    {KEY_END, 0, KEY_CTRL_END, 0},   {KEY_PGDN, 0, KEY_CTRL_PGDN, 0},
    {KEY_HOME, 0, KEY_CTRL_HOME, 0}, {KEY_PGUP, 0, KEY_CTRL_PGUP, 0},
    {KEY_TAB, KEY_SHIFT_TAB, 0, 0},
};

// CSI number ~ (VT220 editing and function keys).
struct NumberKey {
  int number;
  int key;
};
const NumberKey TILDE_KEYS[] = {
    {1, KEY_HOME}, {2, KEY_INS},  {3, KEY_DEL},  {4, KEY_END},  {5, KEY_PGUP},
    {6, KEY_PGDN}, {7, KEY_HOME}, {8, KEY_END},  {11, KEY_F1},  {12, KEY_F2},
    {13, KEY_F3},  {14, KEY_F4},  {15, KEY_F5},  {17, KEY_F6},  {18, KEY_F7},
    {19, KEY_F8},  {20, KEY_F9},  {21, KEY_F10},
};

// Final bytes of the tilde form: rxvt marks modifiers in the final byte.
struct TildeFinal {
  char final;
  int mods;
};
const TildeFinal TILDE_FINALS[] = {{'~', 0}, {'^', MOD_CTRL}, {'$', MOD_SHIFT}, {'@', MOD_CTRL | MOD_SHIFT}};

// Letter finals of CSI and SS3. `forms`: 1 CSI, 2 SS3.
constexpr int FORM_CSI = 1, FORM_SS3 = 2;
struct LetterKey {
  char final;
  int key;
  int mods;  // modifiers implied by the final itself
  int forms;
};
const LetterKey LETTER_KEYS[] = {
    {'A', KEY_UP, 0, FORM_CSI | FORM_SS3},    {'B', KEY_DOWN, 0, FORM_CSI | FORM_SS3},
    {'C', KEY_RIGHT, 0, FORM_CSI | FORM_SS3}, {'D', KEY_LEFT, 0, FORM_CSI | FORM_SS3},
    {'H', KEY_HOME, 0, FORM_CSI | FORM_SS3},  {'F', KEY_END, 0, FORM_CSI | FORM_SS3},
    {'P', KEY_F1, 0, FORM_CSI | FORM_SS3},    {'Q', KEY_F2, 0, FORM_CSI | FORM_SS3},
    {'R', KEY_F3, 0, FORM_CSI | FORM_SS3},    {'S', KEY_F4, 0, FORM_CSI | FORM_SS3},
    {'Z', KEY_TAB, MOD_SHIFT, FORM_CSI},      {'M', KEY_ENTER, 0, FORM_SS3},
    // rxvt: shifted arrows as CSI a..d, Ctrl arrows as SS3 a..d.
    {'a', KEY_UP, MOD_SHIFT, FORM_CSI},       {'b', KEY_DOWN, MOD_SHIFT, FORM_CSI},
    {'c', KEY_RIGHT, MOD_SHIFT, FORM_CSI},    {'d', KEY_LEFT, MOD_SHIFT, FORM_CSI},
    {'a', KEY_UP, MOD_CTRL, FORM_SS3},        {'b', KEY_DOWN, MOD_CTRL, FORM_SS3},
    {'c', KEY_RIGHT, MOD_CTRL, FORM_SS3},     {'d', KEY_LEFT, MOD_CTRL, FORM_SS3},
};

// Linux console F1-F5: ESC [ [ A..E.
const int LINUX_FUNCTION_KEYS[5] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5};

const char PASTE_END[] = "\x1b[201~";
constexpr int PASTE_END_LENGTH = 6;
constexpr int PASTE_BEGIN_NUMBER = 200;

constexpr int MAX_PARAMS = 8;
constexpr int MAX_PARAM_VALUE = 100000;

Decoded make(DecodeKind kind, int length, int key = 0) {
  Decoded d{};
  d.kind = kind;
  d.length = length;
  d.key = key;
  return d;
}

int apply_modifiers(int key, int mods) {
  if (mods == 0) return key;
  for (const ModifiedKey &m : MODIFIED_KEYS) {
    if (m.base != key) continue;
    if ((mods & MOD_ALT) && m.alt) return m.alt;
    if ((mods & MOD_CTRL) && m.ctrl) return m.ctrl;
    if ((mods & MOD_SHIFT) && m.shift) return m.shift;
    return key;
  }
  return key;
}

// xterm's modifier parameter (1 + bits, up to 16 with Meta) as modifier
// bits; 0 when absent or out of range.
int modifier_bits(int parameter) { return parameter > 1 && parameter <= 16 ? (parameter - 1) & 7 : 0; }

// The parsed parameter part of a CSI or SS3 sequence.
struct Sequence {
  int length;  // through the final byte; 0 when unfinished
  int stop;    // bytes scanned before an unfinished end or a bad byte
  bool bad;    // a byte that cannot belong to a sequence ended the scan
  char marker; // private marker '<', '=', '>', '?' or 0
  char final;
  int count;
  int params[MAX_PARAMS];
};

// Scans parameters, intermediates and the final byte starting at `start`.
Sequence scan_sequence(const unsigned char *bytes, int length, int start, bool allow_marker) {
  Sequence s{};
  int i = start;
  if (allow_marker && i < length && bytes[i] >= '<' && bytes[i] <= '?') s.marker = static_cast<char>(bytes[i++]);
  bool in_sub_parameter = false;
  while (i < length && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
    unsigned char b = bytes[i++];
    if (b >= '0' && b <= '9') {
      if (in_sub_parameter) continue;
      if (s.count == 0) s.count = 1;
      int &p = s.params[s.count - 1];
      p = p * 10 + (b - '0');
      if (p > MAX_PARAM_VALUE) p = MAX_PARAM_VALUE;
    } else if (b == ';') {
      if (s.count == 0) s.count = 1;
      if (s.count < MAX_PARAMS) s.count++;
      in_sub_parameter = false;
    } else if (b == ':') {
      in_sub_parameter = true;
    }
  }
  // Intermediates; '$' is rxvt's Shift final, so it ends the sequence.
  while (i < length && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$') i++;
  if (i >= length) {
    s.stop = i;
    return s;
  }
  unsigned char f = bytes[i];
  if (f == '$' || (f >= 0x40 && f <= 0x7E)) {
    s.final = static_cast<char>(f);
    s.length = i + 1;
  } else {
    s.bad = true;
    s.stop = i;
  }
  return s;
}

int param(const Sequence &s, int index, int fallback) {
  return index < s.count && s.params[index] != 0 ? s.params[index] : fallback;
}

const LetterKey *find_letter(char final, int form) {
  for (const LetterKey &k : LETTER_KEYS)
    if (k.final == final && (k.forms & form)) return &k;
  return nullptr;
}

Decoded unfinished(const Sequence &s, int length, bool final) {
  if (s.bad) return make(DECODE_NOTHING, s.stop);
  if (!final) return make(DECODE_NEED_MORE, 0);
  return make(DECODE_NOTHING, length);
}

Decoded decode_sgr_mouse(const Sequence &s) {
  Decoded d = make(DECODE_MOUSE, s.length);
  int b = param(s, 0, 0);
  d.mouse.button = b & 3;
  d.mouse.motion = (b & 32) != 0;
  d.mouse.wheel = (b & 64) != 0;
  d.mouse.column = param(s, 1, 1);
  d.mouse.row = param(s, 2, 1);
  d.mouse.press = s.final == 'M';
  return d;
}

Decoded decode_legacy_mouse(const unsigned char *bytes, int length, bool final) {
  if (length < 6) return final ? make(DECODE_NOTHING, length) : make(DECODE_NEED_MORE, 0);
  Decoded d = make(DECODE_MOUSE, 6);
  int b = bytes[3] - 32;
  d.mouse.button = b & 3;
  d.mouse.motion = (b & 32) != 0;
  d.mouse.wheel = (b & 64) != 0;
  d.mouse.column = bytes[4] - 32;
  d.mouse.row = bytes[5] - 32;
  d.mouse.press = (b & 3) != 3;
  return d;
}

Decoded decode_csi(DecoderState *state, const unsigned char *bytes, int length, bool final) {
  if (length < 3) return final ? make(DECODE_NOTHING, length) : make(DECODE_NEED_MORE, 0);
  if (bytes[2] == '[') {  // Linux console function keys
    if (length < 4) return final ? make(DECODE_NOTHING, length) : make(DECODE_NEED_MORE, 0);
    unsigned char f = bytes[3];
    if (f >= 'A' && f <= 'E') return make(DECODE_KEY, 4, LINUX_FUNCTION_KEYS[f - 'A']);
    return make(DECODE_NOTHING, f >= 0x40 && f <= 0x7E ? 4 : 3);
  }
  if (bytes[2] == 'M') return decode_legacy_mouse(bytes, length, final);

  Sequence s = scan_sequence(bytes, length, 2, true);
  if (!s.length) return unfinished(s, length, final);
  if (s.marker == '<' && (s.final == 'M' || s.final == 'm')) return decode_sgr_mouse(s);
  if (s.marker) return make(DECODE_NOTHING, s.length);

  for (const TildeFinal &t : TILDE_FINALS) {
    if (t.final != s.final) continue;
    int number = param(s, 0, 0);
    if (number == PASTE_BEGIN_NUMBER) {
      state->in_paste = true;
      return make(DECODE_NOTHING, s.length);
    }
    for (const NumberKey &k : TILDE_KEYS)
      if (k.number == number)
        return make(DECODE_KEY, s.length, apply_modifiers(k.key, t.mods | modifier_bits(param(s, 1, 1))));
    return make(DECODE_NOTHING, s.length);
  }
  const LetterKey *k = find_letter(s.final, FORM_CSI);
  if (!k) return make(DECODE_NOTHING, s.length);
  // ESC [ 1 ; m X is the usual form; a lone parameter > 1 is an old form of
  // the same modifier.
  int mods = s.count >= 2 ? modifier_bits(param(s, 1, 1)) : modifier_bits(param(s, 0, 1));
  return make(DECODE_KEY, s.length, apply_modifiers(k->key, k->mods | mods));
}

Decoded decode_ss3(const unsigned char *bytes, int length, bool final) {
  if (length < 3) return final ? make(DECODE_KEY, 2, alt_letter_code('O')) : make(DECODE_NEED_MORE, 0);
  unsigned char b = bytes[2];
  if (b < 0x30 || b > 0x7E) return make(DECODE_KEY, 2, alt_letter_code('O'));  // Alt-O, then that byte
  Sequence s = scan_sequence(bytes, length, 2, false);
  if (!s.length) return unfinished(s, length, final);
  const LetterKey *k = find_letter(s.final, FORM_SS3);
  if (!k) return make(DECODE_NOTHING, s.length);
  int mods = modifier_bits(param(s, s.count >= 2 ? 1 : 0, 1));
  return make(DECODE_KEY, s.length, apply_modifiers(k->key, k->mods | mods));
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
int utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A typed character becomes its CP437 byte. Characters that CP437 shows
// only as glyphs of control codes (bullet, note, ...) would arrive as
// Enter, Tab or Backspace, so they count as missing.
Decoded text_character(uint32_t cp, int length) {
  int c = unicode_to_cp437(cp);
  if (c < 0x20) return make(DECODE_UNMAPPED, length);
  return make(DECODE_KEY, length, c);
}

Decoded decode_text(const DecoderState *state, const unsigned char *bytes, int length, bool final) {
  unsigned char lead = bytes[0];
  if (!state->utf8) return text_character(lead, 1);
  int n = utf8_length(lead);
  if (!n) return make(DECODE_NOTHING, 1);
  uint32_t cp = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (int k = 1; k < n; k++) {
    if (k >= length) return final ? make(DECODE_NOTHING, length) : make(DECODE_NEED_MORE, 0);
    if ((bytes[k] & 0xC0) != 0x80) return make(DECODE_NOTHING, k);
    cp = (cp << 6) | (bytes[k] & 0x3F);
  }
  static const uint32_t MINIMUM[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < MINIMUM[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return make(DECODE_NOTHING, n);
  return text_character(cp, n);
}

Decoded decode_paste(DecoderState *state, const unsigned char *bytes, int length, bool final) {
  for (int i = 0; i + PASTE_END_LENGTH <= length; i++) {
    if (memcmp(bytes + i, PASTE_END, PASTE_END_LENGTH) == 0) {
      state->in_paste = false;
      return make(DECODE_NOTHING, i + PASTE_END_LENGTH);
    }
  }
  // Keep a tail that may be the start of the end marker.
  int keep = 0;
  for (int n = PASTE_END_LENGTH - 1; n > 0; n--) {
    if (n <= length && memcmp(bytes + length - n, PASTE_END, n) == 0) {
      keep = n;
      break;
    }
  }
  // A cut end marker waits even after the escape delay: dropping it would
  // leave the decoder inside the paste for good.
  (void)final;
  if (length - keep == 0) return make(DECODE_NEED_MORE, 0);
  return make(DECODE_NOTHING, length - keep);
}

Decoded decode_escape(DecoderState *state, const unsigned char *bytes, int length, bool final) {
  if (length == 1) return final ? make(DECODE_KEY, 1, KEY_ESC) : make(DECODE_NEED_MORE, 0);
  unsigned char b = bytes[1];
  if (b == '[') return decode_csi(state, bytes, length, final);
  if (b == 'O') return decode_ss3(bytes, length, final);
  if (b == 0x1B) {
    // ESC ESC sequence: rxvt's Alt + key. Anything else: the first ESC is Esc.
    DecoderState saved = *state;
    Decoded inner = decode_escape(state, bytes + 1, length - 1, final);
    if (inner.kind == DECODE_NEED_MORE) {
      *state = saved;
      return inner;
    }
    if (inner.kind == DECODE_KEY && inner.length >= 3) {
      inner.key = apply_modifiers(inner.key, MOD_ALT);
      inner.length += 1;
      return inner;
    }
    *state = saved;
    return make(DECODE_KEY, 1, KEY_ESC);
  }
  int letter = alt_letter_code(b);
  if (letter) return make(DECODE_KEY, 2, letter);
  if (b >= 0x80) {
    // Alt with a non-ASCII character: no PC code; drop it whole.
    Decoded inner = decode_text(state, bytes + 1, length - 1, final);
    if (inner.kind == DECODE_NEED_MORE) return inner;
    return make(DECODE_NOTHING, 1 + inner.length);
  }
  return make(DECODE_NOTHING, 2);  // Alt with a digit, sign or control key
}

}  // namespace

int alt_letter_code(int letter) {
  letter = upper_ascii(letter);
  if (letter < 'A' || letter > 'Z') return 0;
  return LETTER_SCAN_CODES[letter - 'A'] + 128;
}

int key_with_ctrl(int key) { return apply_modifiers(key, MOD_CTRL); }

Decoded decode_input(DecoderState *state, const unsigned char *bytes, int length, bool final) {
  if (length <= 0) return make(DECODE_NEED_MORE, 0);
  if (state->in_paste) return decode_paste(state, bytes, length, final);
  unsigned char b = bytes[0];
  if (b == 0x1B) return decode_escape(state, bytes, length, final);
  if (b == 0x7F || b == 0x08) return make(DECODE_KEY, 1, KEY_BACKSPACE);
  if (b == 0x00) return make(DECODE_NOTHING, 1);
  if (b < 0x80) return make(DECODE_KEY, 1, b);  // text and Ctrl keys (Tab 9, Ctrl-Enter 10, Enter 13)
  return decode_text(state, bytes, length, final);
}
