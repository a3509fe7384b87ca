// Terminal input bytes -> the program's key codes. A pure, table-driven
// decoder: it looks at the front of a byte buffer and says what the first
// input unit is (a key, a mouse report, something to swallow) and how many
// bytes it takes, or that it needs more bytes to decide.
#pragma once
#include <cstdint>

enum DecodeKind {
  DECODE_NEED_MORE = 0,  // an unfinished sequence: wait for more bytes
  DECODE_KEY = 1,        // `key` holds a key code
  DECODE_MOUSE = 2,      // `mouse` holds a mouse report
  DECODE_NOTHING = 3,    // swallowed: unknown sequence, paste, stray byte
  DECODE_UNMAPPED = 4,   // a typed character that code page 437 lacks
};

// One mouse report. Buttons: 0 left, 1 middle, 2 right, 3 release of any
// (legacy reports); `wheel` and `motion` reports carry no click.
struct MouseReport {
  int button;
  int column;  // 1-based terminal column
  int row;     // 1-based terminal row
  bool press;  // false: release
  bool wheel;
  bool motion;
};

struct Decoded {
  DecodeKind kind;
  int length;  // bytes consumed (0 with DECODE_NEED_MORE)
  int key;
  MouseReport mouse;
};

// State that outlives one call: inside a bracketed paste everything up to the
// end marker is dropped.
struct DecoderState {
  bool in_paste;
  bool utf8;  // input bytes are UTF-8 (else Latin-1)
};

// Decodes the first unit of bytes[0..length). `final` says no more bytes
// will follow soon (the escape delay has passed): an unfinished sequence is
// then resolved (a lone Esc is Esc, ESC + letter is Alt-letter, a cut
// sequence is swallowed) instead of asking for more. length must be > 0.
Decoded decode_input(DecoderState *state, const unsigned char *bytes, int length, bool final);

// The Ctrl variant of Left, Right, Home, End, PgUp, PgDn (the Linux console
// reports the Ctrl key only through its shift-state query); other keys
// unchanged.
int key_with_ctrl(int key);

// Alt-letter code for 'A'..'Z' (PC scan code + 128), 0 for others.
int alt_letter_code(int letter);
