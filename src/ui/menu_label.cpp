#include "ui/menu_label.h"

#include "platform/ascii.h"
#include "platform/console.h"
#include "ui/screen.h"

// Where the next label cell goes: the cursor in screen coordinates and the
// right edge of the text area. Cells past that edge are dropped, and the
// console cursor is left after the last cell written.
struct LabelCursor {
  int x, y;          // cursor in the text area, from 1
  int column, row;   // the same on the screen
  int right;         // last column of the text area
};

static LabelCursor label_cursor_here() {
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  LabelCursor cursor;
  cursor.x = con_wherex();
  cursor.y = con_wherey();
  cursor.column = left + cursor.x - 1;
  cursor.row = top + cursor.y - 1;
  cursor.right = right < SCREEN_COLUMNS ? right : SCREEN_COLUMNS;
  return cursor;
}

// Cells go straight into the video buffer, so the last cell of a window
// never makes the console wrap or scroll.
static void put_label_cell(LabelCursor *cursor, int character, int attribute) {
  if (cursor->column > cursor->right || cursor->row < 1 || cursor->row > SCREEN_ROWS) return;
  con_put_cell(cursor->column, cursor->row, (unsigned char)character, (unsigned char)attribute);
  if (cursor->column < cursor->right) con_gotoxy(cursor->x + 1, cursor->y);
  cursor->column++;
  cursor->x++;
}

void put_hot_label(const char *text) {
  LabelCursor cursor = label_cursor_here();
  int attribute = con_getattr();
  int hot_attribute = (attribute & 0xF0) | (color_mode ? 14 : 15);
  bool hot = false;
  for (const char *p = text; *p; ++p) {
    if (*p == '~') {
      hot = true;
      continue;
    }
    put_label_cell(&cursor, (unsigned char)*p, hot ? hot_attribute : attribute);
    hot = false;
  }
}

void put_blanks(int count) {
  LabelCursor cursor = label_cursor_here();
  int attribute = con_getattr();
  for (int i = 0; i < count; ++i) put_label_cell(&cursor, ' ', attribute);
}

int visible_length(const char *text) {
  int length = 0;
  for (const char *p = text; *p; ++p)
    if (*p != '~') ++length;
  return length;
}

int hot_letter(const char *text) {
  for (const char *p = text; *p; ++p)
    if (*p == '~') return upper_ascii((unsigned char)p[1]);
  return 0;
}
