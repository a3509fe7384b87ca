// The memo editor: the file, the window and the key loop around the text
// grid (memo_grid). The memo file is the grid itself without line
// separators, cut after its last non-blank character.
#include "ui/memo_editor.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/memo_grid.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"

static const char END_OF_DATA[] = "End of Data Entry...";
static const char SIZE_ERROR[] = "File Size Error";
static const char OPEN_ERROR[] = "Cannot Open Memo - File In Use Or Disk Error";

constexpr int MEMO_SCHEME = 3;
constexpr int MEMO_TOP = 3, MEMO_BOTTOM = 22;  // 18 text rows inside the frame
constexpr int MEMO_WIDE_LEFT = 10, MEMO_WIDE_RIGHT = 66;  // 55 columns inside
constexpr int MEMO_MAX_WIDTH = SCREEN_COLUMNS - 2;

static MemoGrid grid;

// Window columns: the wide window for ordinary widths, a window centred on
// the grid for narrow (and for very wide) ones.
static void window_columns(int width, int *left, int *right) {
  if (width > 20 && width <= MEMO_WIDE_RIGHT - MEMO_WIDE_LEFT - 1) {
    *left = MEMO_WIDE_LEFT;
    *right = MEMO_WIDE_RIGHT;
    return;
  }
  *left = 40 - width / 2 - 1;
  if (*left < 1) *left = 1;
  *right = *left + width + 1;
}

// Grid line `line` on window row `row` (from 0), from the window's second
// column; a row below the grid stays blank.
static void draw_row(int row) {
  int line = grid.view_top + row;
  if (row < 0 || row >= grid.view_rows || line >= grid.lines) return;
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  con_textattr(scheme_attr(1));
  const char *text = memo_grid_line(&grid, line);
  for (int i = 0; i < grid.width && left + 1 + i < right; ++i)
    put_cell((unsigned char)text[i], top + 1 + row, left + 1 + i);
}

static void draw_all() {
  for (int row = 0; row < grid.view_rows; ++row) draw_row(row);
}

// Brings the window up to date after a key: a view moved by one line
// scrolls and draws the new line, a larger move redraws everything, and
// changed lines are drawn where they are visible.
static void refresh(int old_top) {
  int first, last;
  memo_grid_take_changes(&grid, &first, &last);
  int moved = grid.view_top - old_top;
  if (moved == 1 || moved == -1) {
    con_textattr(scheme_attr(1));
    scroll_window(moved > 0);
    draw_row(moved > 0 ? grid.view_rows - 1 : 0);
  } else if (moved != 0) {
    draw_all();
    return;
  }
  for (int line = first; line <= last; ++line) draw_row(line - grid.view_top);
}

static void place_cursor() {
  con_gotoxy(grid.column + 2, grid.row - grid.view_top + 2);
}

static void show_insert_mode() {
  set_cursor_shape(grid.insert_mode ? CURSOR_INSERT : CURSOR_NORMAL);
}

static void run_editor() {
  for (;;) {
    place_cursor();
    int key = read_key();
    if (shutdown_requested) return;
    int old_top = grid.view_top;
    int old_insert = grid.insert_mode;
    MemoKeyResult result = memo_grid_key(&grid, key);
    if (result == MEMO_KEY_LEAVE) return;
    if (result == MEMO_KEY_REFUSED) show_alert(0, 10, END_OF_DATA);
    if (result == MEMO_KEY_BEEP) con_beep();
    if (grid.insert_mode != old_insert) show_insert_mode();
    refresh(old_top);
  }
}

// Reads the memo file into the grid, at most the grid's size. 0 or -1.
static int load_memo(int fd) {
  long size = (long)grid.width * grid.lines;
  char buffer[MEMO_GRID_LIMIT];
  long count = 0;
  while (count < size) {
    long n = file_read(fd, buffer + count, size - count);
    if (n < 0) return -1;
    if (n == 0) break;
    count += n;
  }
  memo_grid_load(&grid, buffer, count);
  int first, last;
  memo_grid_take_changes(&grid, &first, &last);  // the first drawing shows everything
  return 0;
}

// Writes the grid up to its last non-blank character, or deletes the file
// when the grid is blank (never creating an empty one). Returns whether the
// file holds text afterwards; a failure is reported, never passed off as
// saved.
static int save_memo(const char *directory, const char *name, const char *extension,
                     int existed) {
  long length = grid.end_of_text;
  if (length == 0) {
    if (existed && delete_data_file(directory, name, extension) != 0 &&
        file_last_failure() != OPEN_FAILED_MISSING) {
      show_alert(0, 10, DISK_WRITE_ERROR);
      return 1;
    }
    return 0;
  }
  // The text goes to a scratch file first and then replaces the memo in one
  // step, so a full disk or a failed write never costs the memo on disk.
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  snprintf(scratch, sizeof scratch, "%s.$$$", name);
  snprintf(target, sizeof target, "%s.%s", name, extension);
  int fd = open_data_file(directory, name, "$$$", OPEN_REWRITE);
  if (fd < 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return existed;
  }
  long written = file_write(fd, grid.cells, length);
  int synced = file_sync(fd);
  int closed = file_close(fd);
  if (written != length || synced != 0 || closed != 0 ||
      file_replace(directory, scratch, target) != 0) {
    delete_data_file(directory, name, "$$$");
    show_alert(0, 10, DISK_WRITE_ERROR);
    return existed;
  }
  return 1;
}

int edit_memo(const char *title, const char *directory, const char *file_name,
              const char *extension, int width, int lines) {
  HelpScope help("TEXTEDIT");
  int fd = open_data_file(directory, file_name, extension, OPEN_UPDATE);
  int existed = fd >= 0;
  // A memo that exists but cannot be opened (another copy holds it) is not
  // edited: an empty grid saved over it would lose it.
  if (fd < 0 && file_last_failure() != OPEN_FAILED_MISSING) {
    show_alert(0, 10, OPEN_ERROR);
    return 1;
  }
  if (width < 2 || width > MEMO_MAX_WIDTH || lines < 1 || (long)width * lines > MEMO_GRID_LIMIT) {
    if (fd >= 0) file_close(fd);
    show_alert(10, 10, SIZE_ERROR);
    return existed;
  }
  int view_rows = MEMO_BOTTOM - MEMO_TOP - 1;
  if (memo_grid_open(&grid, width, lines, view_rows) != 0) {
    if (fd >= 0) file_close(fd);
    return existed;
  }
  if (fd >= 0 && load_memo(fd) != 0) {
    file_close(fd);
    memo_grid_close(&grid);
    show_alert(0, 10, OPEN_ERROR);
    return existed;
  }
  int left, right;
  window_columns(width, &left, &right);
  if (open_window(left, MEMO_TOP, right, MEMO_BOTTOM, MEMO_SCHEME, 1) != 0) {
    if (fd >= 0) file_close(fd);
    memo_grid_close(&grid);
    return existed;
  }
  set_window_title(title ? title : "");
  set_key_help(KEY_HELP_MEMO);
  show_insert_mode();
  draw_all();

  run_editor();

  set_cursor_shape(CURSOR_NORMAL);
  int result = existed;
  // A stop signal (the terminal went away) keeps what was typed.
  if (grid.modified && (shutdown_requested || ask_yes_no(0, 10, "Save Changes"))) {
    if (fd >= 0) file_close(fd);
    fd = -1;
    result = save_memo(directory, file_name, extension, existed);
  }
  if (fd >= 0) file_close(fd);
  memo_grid_close(&grid);
  close_window();
  return result;
}
