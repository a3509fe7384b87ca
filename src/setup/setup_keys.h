// Keys for the setup questions, one at a time, as the PC keyboard gave them:
// an ordinary key is its character code (Enter 13, Esc 27); an extended key
// (arrows, function keys, Alt-letters) is two codes, 0 and then its scan
// code. The scan code comes back as SETUP_KEY_SCAN + scan so that it can
// never be taken for the character with the same number.
#pragma once

enum SetupKey {
  SETUP_KEY_END = -1,      // no more input (end of a pipe, terminal gone)
  SETUP_KEY_ENTER = 13,
  SETUP_KEY_ESC = 27,
  SETUP_KEY_SCAN = 0x100,  // + scan code: second code of an extended key
  SETUP_KEY_OTHER = 0x200, // a typed character that code page 437 lacks
};

// Next key code. On a terminal a lone Esc is Esc once the escape delay
// passes with nothing more; from a pipe, Esc not followed by '[' or 'O' is
// Esc. LF counts as Enter, so answers can come from a text file.
int read_setup_key();
