/*
 * Writes list fields one character at a time, advancing the cursor as it goes.
 */
#include "ui/fixed_width.h"

#include "platform/console.h"
#include "store/text_helpers.h"

static void put_char(char c) { con_putch(static_cast<unsigned char>(c)); }

void put_padded(const char *text, int width) {
  int length = static_cast<int>(trimmed_length(text));
  for (int i = 0; i < width; ++i) put_char(i < length ? text[i] : ' ');
}

void put_code8(const char *text, int width) {
  int written = 0;
  while (written < 8 && text[written]) put_char(text[written++]);
  // Six characters get four blanks at width 10, but none at width 8.
  if (width > 8)
    while (written < width) {
      put_char(' ');
      ++written;
    }
}
