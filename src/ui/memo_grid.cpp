// The memo text grid. Text fills columns 0 to width - 2 of each line; a
// character that reaches the last column makes the line's last word move on
// (word wrap). Every edit either completes or, when it would push text off
// the end of the grid, is refused and leaves the grid as it was.
#include "ui/memo_grid.h"

#include <cstring>
#include <new>

#include "platform/keyboard.h"
#include "ui/key_reader.h"

constexpr int TAB_STOP = 4;
// A line that begins with this many blanks starts a paragraph: word wrap
// never moves a word into it.
constexpr int PARAGRAPH_INDENT = 4;

static long grid_size(const MemoGrid *g) { return (long)g->width * g->lines; }
static char *line_at(MemoGrid *g, int line) { return g->cells + (long)line * g->width; }
static int last_column(const MemoGrid *g) { return g->width - 1; }

static void mark_changed(MemoGrid *g, int first, int last) {
  if (g->changed_first < 0 || first < g->changed_first) g->changed_first = first;
  if (last > g->changed_last) g->changed_last = last;
}

static int line_is_blank(MemoGrid *g, int line) {
  const char *text = line_at(g, line);
  for (int i = 0; i < g->width; ++i)
    if (text[i] != ' ') return 0;
  return 1;
}

static void find_end_of_text(MemoGrid *g) {
  long n = grid_size(g);
  while (n > 0 && g->cells[n - 1] == ' ') --n;
  g->end_of_text = n;
}

int memo_grid_open(MemoGrid *g, int width, int lines, int view_rows) {
  *g = MemoGrid();
  g->changed_first = g->changed_last = -1;
  if (width < 2 || lines < 1 || (long)width * lines > MEMO_GRID_LIMIT) return -1;
  long size = (long)width * lines;
  g->cells = new (std::nothrow) char[size];
  g->saved = new (std::nothrow) char[size];
  if (!g->cells || !g->saved) {
    memo_grid_close(g);
    return -1;
  }
  memset(g->cells, ' ', size);
  g->width = width;
  g->lines = lines;
  g->view_rows = view_rows < 1 ? 1 : view_rows > lines ? lines : view_rows;
  return 0;
}

void memo_grid_close(MemoGrid *g) {
  delete[] g->cells;
  delete[] g->saved;
  *g = MemoGrid();
  g->changed_first = g->changed_last = -1;
}

void memo_grid_load(MemoGrid *g, const char *bytes, long count) {
  if (!g->cells) return;
  long size = grid_size(g);
  memset(g->cells, ' ', size);
  if (count > size) count = size;
  if (count > 0) memcpy(g->cells, bytes, count);
  find_end_of_text(g);
  mark_changed(g, 0, g->lines - 1);
}

const char *memo_grid_line(const MemoGrid *g, int line) {
  return g->cells + (long)line * g->width;
}

void memo_grid_take_changes(MemoGrid *g, int *first, int *last) {
  *first = g->changed_first < 0 ? 0 : g->changed_first;
  *last = g->changed_first < 0 ? -1 : g->changed_last;
  g->changed_first = g->changed_last = -1;
}

// Cursor movement ------------------------------------------------------------

static void move_left(MemoGrid *g) {
  if (g->column > 0) {
    g->column--;
  } else if (g->row > 0) {
    g->row--;
    g->column = last_column(g);
  }
}

static void move_right(MemoGrid *g) {
  if (g->column < last_column(g)) {
    g->column++;
  } else if (g->row < g->lines - 1) {
    g->row++;
    g->column = 0;
  }
}

// The column after the line's last non-blank character; column 0 for an
// empty line or one whose only text is in column 0; the last column when
// that column holds a character.
static void move_end(MemoGrid *g) {
  const char *text = line_at(g, g->row);
  int last = last_column(g);
  while (last >= 0 && text[last] == ' ') --last;
  if (last <= 0)
    g->column = 0;
  else if (last == last_column(g))
    g->column = last;
  else
    g->column = last + 1;
}

static void set_position(MemoGrid *g, long position) {
  long size = grid_size(g);
  if (position > size - 1) position = size - 1;
  if (position < 0) position = 0;
  g->row = (int)(position / g->width);
  g->column = (int)(position % g->width);
}

static long position(const MemoGrid *g) { return (long)g->row * g->width + g->column; }

// Start of the previous word; a line start also starts a word.
static void word_left(MemoGrid *g) {
  long p = position(g);
  if (p == 0) return;
  --p;
  while (p > 0 && g->cells[p] == ' ') --p;
  while (p > 0 && p % g->width != 0 && g->cells[p - 1] != ' ') --p;
  set_position(g, p);
}

// Start of the next word; a line end also ends a word. Never beyond the
// end of text (and never backwards when the cursor is already past it).
static void word_right(MemoGrid *g) {
  long start = position(g);
  long size = grid_size(g);
  long p = start;
  while (p < size && g->cells[p] != ' ') {
    ++p;
    if (p % g->width == 0) break;
  }
  while (p < size && g->cells[p] == ' ') ++p;
  if (p > g->end_of_text) p = g->end_of_text;
  if (p < start) p = start;
  set_position(g, p);
}

// Column 0, then down at least one line (if there is one) until the line
// starts at or after the end of text.
static void text_end(MemoGrid *g) {
  g->column = 0;
  if (g->row < g->lines - 1) g->row++;
  while (g->row < g->lines - 1 && (long)g->row * g->width < g->end_of_text) g->row++;
}

static int max_view_top(const MemoGrid *g) {
  return g->lines - g->view_rows > 0 ? g->lines - g->view_rows : 0;
}

static void page_up(MemoGrid *g) {
  g->view_top = g->view_top - g->view_rows > 0 ? g->view_top - g->view_rows : 0;
  g->row = g->view_top;
}

static void page_down(MemoGrid *g) {
  int top = g->view_top + g->view_rows;
  g->view_top = top < max_view_top(g) ? top : max_view_top(g);
  g->row = g->view_top;
}

// The view moves by as little as keeps the cursor's line inside it.
static void follow_cursor(MemoGrid *g) {
  if (g->row < g->view_top) g->view_top = g->row;
  if (g->row >= g->view_top + g->view_rows) g->view_top = g->row - g->view_rows + 1;
  if (g->view_top > max_view_top(g)) g->view_top = max_view_top(g);
  if (g->view_top < 0) g->view_top = 0;
}

// Editing --------------------------------------------------------------------

// Splits the line at the cursor: the rest of the line starts a new line
// below, later lines move down, and the cursor goes to the new line's start.
// Refused (-1, nothing changed) when it would drop text off the end of the
// grid: on the last line, or while the last line holds text.
static int split_line(MemoGrid *g) {
  int r = g->row, k = g->column;
  if (r >= g->lines - 1 || !line_is_blank(g, g->lines - 1)) return -1;
  for (int line = g->lines - 2; line > r; --line)
    memcpy(line_at(g, line + 1), line_at(g, line), g->width);
  char *current = line_at(g, r);
  char *fresh = line_at(g, r + 1);
  memset(fresh, ' ', g->width);
  memcpy(fresh, current + k, g->width - k);
  memset(current + k, ' ', g->width - k);
  mark_changed(g, r, g->lines - 1);
  g->row = r + 1;
  g->column = 0;
  return 0;
}

static void delete_characters(MemoGrid *g, int from, int count) {
  char *text = line_at(g, g->row);
  if (count <= 0 || from >= g->width) return;
  if (from + count > g->width) count = g->width - from;
  memmove(text + from, text + from + count, g->width - from - count);
  memset(text + g->width - count, ' ', count);
  mark_changed(g, g->row, g->row);
}

// The word under the cursor and the blanks after it (only the blanks when
// the cursor is on a blank), within the line.
static void delete_word(MemoGrid *g) {
  const char *text = line_at(g, g->row);
  int end = g->column;
  while (end < g->width && text[end] != ' ') ++end;
  while (end < g->width && text[end] == ' ') ++end;
  delete_characters(g, g->column, end - g->column);
}

static void delete_line(MemoGrid *g) {
  if ((long)g->row * g->width >= g->end_of_text) return;
  for (int line = g->row; line < g->lines - 1; ++line)
    memcpy(line_at(g, line), line_at(g, line + 1), g->width);
  memset(line_at(g, g->lines - 1), ' ', g->width);
  mark_changed(g, g->row, g->lines - 1);
}

static int count_trailing_blanks(MemoGrid *g, int line) {
  const char *text = line_at(g, line);
  int n = 0;
  while (n < g->width && text[g->width - 1 - n] == ' ') ++n;
  return n;
}

static int starts_paragraph(MemoGrid *g, int line) {
  const char *text = line_at(g, line);
  for (int i = 0; i < PARAGRAPH_INDENT && i < g->width; ++i)
    if (text[i] != ' ') return 0;
  return 1;
}

// The line's last column holds a character: its last word moves to the
// front of the next line when that line has room and does not start a
// paragraph, else the line is split before the word. The cursor follows
// the typed character at column `typed`.
static int wrap_word(MemoGrid *g, int typed) {
  int r = g->row;
  char *text = line_at(g, r);
  int within = 1;
  for (int i = typed; i <= g->width - 2; ++i)
    if (text[i] == ' ') within = 0;
  if (r >= g->lines - 1) return -1;  // no line to wrap into
  int start = last_column(g);
  while (start > 0 && text[start - 1] != ' ') --start;
  int length = g->width - start;
  int next = r + 1;
  if (count_trailing_blanks(g, next) < length + 2 || starts_paragraph(g, next)) {
    g->column = start;
    if (split_line(g) != 0) return -1;
  } else {
    char *below = line_at(g, next);
    memmove(below + length + 1, below, g->width - length - 1);
    memcpy(below, text + start, length);
    below[length] = ' ';
    memset(text + start, ' ', length);
    mark_changed(g, r, next);
  }
  if (within) {
    g->row = next;
    g->column = typed - start;
  } else {
    g->row = r;
    g->column = typed;
  }
  return 0;
}

// Types one character at the cursor. -1 when it is refused.
static int type_char(MemoGrid *g, char c) {
  int r = g->row, k = g->column;
  char *text = line_at(g, r);
  if (r == g->lines - 1 && k == last_column(g)) return -1;  // the last cell
  if (g->insert_mode && r == g->lines - 1 && text[g->width - 2] != ' ') return -1;
  if (g->insert_mode && k < last_column(g))
    memmove(text + k + 1, text + k, g->width - 1 - k);
  text[k] = c;
  mark_changed(g, r, r);
  if (k == last_column(g) && c == ' ' && g->insert_mode) {
    if (starts_paragraph(g, r + 1)) return split_line(g);
    move_right(g);
    return 0;
  }
  if (text[last_column(g)] != ' ' && wrap_word(g, k) != 0) return -1;
  move_right(g);
  return 0;
}

static int next_tab_stop(int column) { return (column / TAB_STOP + 1) * TAB_STOP; }

static int enter_key(MemoGrid *g) {
  if (g->insert_mode) return split_line(g);
  if (g->row < g->lines - 1) {
    g->row++;
    g->column = 0;
  }
  return 0;
}

static int tab_key(MemoGrid *g) {
  int stop = next_tab_stop(g->column);
  if (stop > last_column(g)) return enter_key(g);
  if (!g->insert_mode) {
    g->column = stop;
    return 0;
  }
  for (int n = stop - g->column; n > 0; --n)
    if (type_char(g, ' ') != 0) return -1;
  return 0;
}

static void shift_tab_key(MemoGrid *g) {
  if (g->column >= TAB_STOP) {
    g->column = g->column - (g->column - 1) % TAB_STOP - 1;
  } else if (g->row > 0) {
    g->row--;
    g->column = (last_column(g) / TAB_STOP) * TAB_STOP;  // the last stop inside the line
  }
}

static void backspace_key(MemoGrid *g) {
  int row = g->row;
  move_left(g);
  if (g->row != row && g->column == last_column(g)) move_end(g);
  delete_characters(g, g->column, 1);
}

// Keys that change the grid; -1 when the key is refused.
static int edit_key(MemoGrid *g, int key) {
  if (key >= 32 && key <= 126) return type_char(g, (char)key);
  switch (key) {
  case KEY_ENTER: return enter_key(g);
  case KEY_TAB: return tab_key(g);
  case KEY_DEL: delete_characters(g, g->column, 1); return 0;
  case KEY_BACKSPACE: backspace_key(g); return 0;
  case KEY_CTRL_D: delete_word(g); return 0;
  case KEY_CTRL_Y: delete_line(g); return 0;
  }
  return 1;  // not an editing key
}

static int is_edit_key(int key) {
  return (key >= 32 && key <= 126) || key == KEY_ENTER || key == KEY_TAB || key == KEY_DEL ||
         key == KEY_BACKSPACE || key == KEY_CTRL_D || key == KEY_CTRL_Y;
}

// Keys that only move the cursor or the view; 0 when the key is not one.
static int move_key(MemoGrid *g, int key) {
  switch (key) {
  case KEY_SHIFT_TAB: shift_tab_key(g); break;
  case KEY_LEFT: move_left(g); break;
  case KEY_RIGHT: move_right(g); break;
  case KEY_UP: if (g->row > 0) g->row--; break;
  case KEY_DOWN: if (g->row < g->lines - 1) g->row++; break;
  case KEY_HOME: g->column = 0; break;
  case KEY_END: move_end(g); break;
  case KEY_PGUP: page_up(g); break;
  case KEY_PGDN: page_down(g); break;
  case KEY_CTRL_HOME: g->row = g->column = g->view_top = 0; break;
  case KEY_CTRL_END: text_end(g); break;
  case KEY_CTRL_T: g->row = g->view_top; break;
  case KEY_CTRL_B: {
    int bottom = g->view_top + g->view_rows - 1;
    g->row = bottom < g->lines - 1 ? bottom : g->lines - 1;
    break;
  }
  case KEY_CTRL_LEFT: word_left(g); break;
  case KEY_CTRL_RIGHT: word_right(g); break;
  case KEY_INS: g->insert_mode = !g->insert_mode; break;
  default: return 0;
  }
  return 1;
}

MemoKeyResult memo_grid_key(MemoGrid *g, int key) {
  if (!g->cells) return MEMO_KEY_LEAVE;
  switch (key) {
  case KEY_ESC:
  case KEY_ALT_Q:
  case KEY_F10:
    return MEMO_KEY_LEAVE;
  case KEY_F8:
  case KEY_F9:
  case MOUSE_KEY_HELP_ZONE:
  case MOUSE_MISS:
    return MEMO_KEY_IGNORED;
  }
  if (is_edit_key(key)) {
    // The key works on a copy of the state it started from, so that a
    // refused key leaves no trace.
    MemoGrid before = *g;
    long size = grid_size(g);
    memcpy(g->saved, g->cells, size);
    if (edit_key(g, key) != 0) {
      memcpy(g->cells, g->saved, size);
      *g = before;
      return MEMO_KEY_REFUSED;
    }
    if (memcmp(g->saved, g->cells, size) != 0) g->modified = 1;
    find_end_of_text(g);
    follow_cursor(g);
    return MEMO_KEY_DONE;
  }
  if (!move_key(g, key)) return MEMO_KEY_BEEP;
  follow_cursor(g);
  return MEMO_KEY_DONE;
}
