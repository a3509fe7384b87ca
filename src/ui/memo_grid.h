// The memo editor's text grid without the screen: a fixed grid of lines of
// `width` characters, blank-filled, with the cursor, the view's top line,
// word wrap, tab stops, insert and overwrite, and the line and word
// deletions. The editor (memo_editor) reads keys, hands them here and
// redraws the lines this reports as changed.
#pragma once

// Largest grid the editor accepts, in characters.
constexpr long MEMO_GRID_LIMIT = 16000;

struct MemoGrid {
  char *cells;  // lines * width characters, line after line
  char *saved;  // the cells before the current key (a refused key puts them back)
  int width, lines;
  int row, column;  // cursor: grid line (from 0) and column (0 to width - 1)
  int view_top;     // first grid line shown
  int view_rows;    // lines the window shows
  int insert_mode;
  int modified;
  // Position just after the last non-blank character (0 when all blank).
  long end_of_text;
  // Lines changed since memo_grid_take_changes; -1 when none.
  int changed_first, changed_last;
};

// What a key asks of the editor.
enum MemoKeyResult {
  MEMO_KEY_DONE = 0,
  MEMO_KEY_REFUSED = 1,  // "End of Data Entry...": nothing changed
  MEMO_KEY_BEEP = 2,     // not a key of the editor
  MEMO_KEY_LEAVE = 3,    // Esc, Alt-Q, F10
  MEMO_KEY_IGNORED = 4,  // F8, F9 and the mouse event codes
};

// Sets up an all-blank grid, cursor and view at the top, overwrite mode.
// -1 when the size is unusable (width below 2, no lines, more than
// MEMO_GRID_LIMIT characters) or memory is short; the grid is then empty.
int memo_grid_open(MemoGrid *grid, int width, int lines, int view_rows);
void memo_grid_close(MemoGrid *grid);
// Fills the grid from the start with at most its size of `bytes`.
void memo_grid_load(MemoGrid *grid, const char *bytes, long count);
// Acts on one key (the key reader's codes).
MemoKeyResult memo_grid_key(MemoGrid *grid, int key);
// Line `line` (width characters, not terminated).
const char *memo_grid_line(const MemoGrid *grid, int line);
// The lines changed since the last call (first > last when none), cleared.
void memo_grid_take_changes(MemoGrid *grid, int *first, int *last);
