// The key-help line of row 25: one text per mode, with mouse zones over
// the keys it names.
#pragma once

enum KeyHelpMode {
  KEY_HELP_NONE = -1,
  KEY_HELP_BROWSER = 0,
  KEY_HELP_FORM = 1,
  KEY_HELP_MENU = 2,
  KEY_HELP_AUX = 3,
  KEY_HELP_MEMO = 5,
  KEY_HELP_SIMPLE_FORM = 6,
  KEY_HELP_CALENDAR = 7,
  KEY_HELP_RESOURCES = 8,
  KEY_HELP_RESOURCE_FORM = 9,
};

extern int key_help_mode;
// 1 (at load): F6 accepts a form and Enter moves to the next field; 0: Enter
// accepts. The form engine's set_enter_mode sets it; the key-help lines of
// the forms choose their text by it.
extern int f6_accepts;

void set_key_help(int mode);
