// Hot labels: menu texts with "~" before the letter that chooses them.
#pragma once

// Writes `text` at the cursor of the current text area in the current
// attribute; each character after a "~" is shown in the hot-letter colour
// (yellow, white in monochrome, on the same background). "~" itself is not
// shown. Cells go straight into the video buffer, so writing into the last
// cell of a window never scrolls it.
void put_hot_label(const char *text);
// Number of characters of `text` other than "~".
int visible_length(const char *text);
// The character after the first "~" of `text` in upper case, 0 when none.
int hot_letter(const char *text);
// Writes `count` blanks at the cursor in the current attribute.
void put_blanks(int count);
