/*
 * Formats check messages into a caller's buffer and words the reasons a file would not open.
 */
#include "store/check_text.h"

#include <cstdarg>
#include <cstdio>

void set_message(char *out, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // `size` includes the NUL: 8 bytes hold 7 characters.
  vsnprintf(out, size, format, args);
  va_end(args);
}

const char *open_failure_text(OpenFailure failure) {
  switch (failure) {
    case OPEN_FAILED_MISSING: return "missing";
    case OPEN_FAILED_HELD: return "in use by another program";
    case OPEN_FAILED_LINK: return "a symbolic link - refused";
    default: return "cannot be opened";
  }
}
