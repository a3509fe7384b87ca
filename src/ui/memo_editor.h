// The full-screen memo editor: loads a memo file into a text grid, lets the
// user edit it in a window, and on leaving asks "Save Changes". A memo left
// empty is deleted.
#pragma once

// Edits directory/file_name.extension as a grid of `lines` lines of `width`
// characters (the task memo: 55 by 45). Returns 1 when the memo file exists
// with text afterwards, else 0.
int edit_memo(const char *title, const char *directory, const char *file_name,
              const char *extension, int width, int lines);
