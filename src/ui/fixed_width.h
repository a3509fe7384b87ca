// Fixed-width fields written at the cursor in the current attribute, for
// list rows whose columns must line up.
#pragma once

// `text` (trailing blanks dropped) cut or padded with blanks to `width`.
void put_padded(const char *text, int width);
// At most 8 characters of `text` (a date as the screen shows it), padded
// with blanks to `width` when that is wider than 8.
void put_code8(const char *text, int width);
