// Drawing the list rows of the resource browser straight into the screen
// cells: a row is one text of fixed columns in one attribute.
#include "people/screens/resource_view.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "ui/screen.h"

constexpr int ROW_LEFT = 2;    // the frame keeps columns 1 and 80
constexpr int ROW_WIDTH = 78;
constexpr int TAG_MARK = 16;   // a right-pointing triangle
constexpr int ATTR_CURRENT_COLOUR = 94, ATTR_CURRENT_MONO = 112;
constexpr int ATTR_NORMAL_COLOUR = 27, ATTR_NORMAL_MONO = 15;

// A field without its trailing blanks, cut or blank-filled to width.
static void put_field(char *out, const char *field, size_t size, int width) {
  // The search for the end stops at size, so a field without a terminator is not read past its
  // end.
  size_t n = strnlen(field, size);
  while (n > 0 && field[n - 1] == ' ') --n;
  if (n > static_cast<size_t>(width)) n = static_cast<size_t>(width);
  // Exactly width characters are written and no NUL, so neighbouring columns in the caller's row
  // text stay intact.
  memset(out, ' ', static_cast<size_t>(width));
  memcpy(out, field, n);
}

static int row_attribute(int current) {
  if (current) return color_mode ? ATTR_CURRENT_COLOUR : ATTR_CURRENT_MONO;
  return color_mode ? ATTR_NORMAL_COLOUR : ATTR_NORMAL_MONO;
}

// Reads ROW_WIDTH characters whatever they hold, so text must be filled that far. List row 1 lands
// on screen row 9, row 15 on 23.
static void put_row(int row, const char *text, int attribute) {
  int screen_row = RESOURCE_FIRST_ROW + row - 1;
  for (int i = 0; i < ROW_WIDTH; ++i)
    con_put_cell(ROW_LEFT + i, screen_row, static_cast<unsigned char>(text[i]),
                 static_cast<unsigned char>(attribute));
}

// Only paints: row_record is left alone, so a caller that puts another person on the row must
// update it too.
void draw_resource_row(int row, const ResourceRecord *person, int current) {
  char text[80];
  memset(text, ' ', sizeof text);
  text[0] = person->flags & RESOURCE_TAGGED ? TAG_MARK : ' ';
  char *at = text + 3;
  put_field(at, person->name, sizeof person->name, 14);
  at += 14;
  char serial[16];
  // Ten digits in a column of 12 leave two blanks before the department: serial 42 shows as
  // 0000000042.
  snprintf(serial, sizeof serial, "%010ld", static_cast<long>(person->serial));
  put_field(at, serial, sizeof serial, 12);
  at += 12;
  put_field(at, person->department, sizeof person->department, 14);
  at += 14;
  put_field(at, person->phone, sizeof person->phone, 23);
  at += 23;
  // The columns before this one end at 3 + 14 + 12 + 14 + 23 = 66, which leaves 12 of the 78
  // characters.
  put_field(at, person->mail_code, sizeof person->mail_code, ROW_WIDTH - (at - text));
  put_row(row, text, row_attribute(current));
}

void clear_resource_row(ResourceBrowser *browser, int row) {
  char text[ROW_WIDTH];
  memset(text, ' ', sizeof text);
  put_row(row, text, row_attribute(0));
  browser->row_record[row] = 0;
}

void draw_resource_rows_from(ResourceBrowser *browser, int row, int record) {
  const ResourceDatabase *db = browser->files->resources;
  ResourceRecord person;
  ResourceWalk walk = {db, record, 0};
  // A record of 0, the list head or an unreadable person gives 0 here, and every row from the
  // first one down is emptied.
  int at = record > RESOURCE_HEAD && resource_read(db, record, &person) == 0 ? record : 0;
  for (; row <= RESOURCE_PAGE_ROWS; ++row) {
    if (at == 0) {
      clear_resource_row(browser, row);
      continue;
    }
    draw_resource_row(row, &person, at == browser->current_record);
    browser->row_record[row] = at;
    // Once the walk returns 0, at stays 0 and the remaining rows are cleared.
    at = resource_walk_next(&walk, &person);
  }
}

void redraw_resource_page(ResourceBrowser *browser) {
  if (browser->current_record <= RESOURCE_HEAD) {
    browser->row = 0;
    draw_resource_rows_from(browser, 1, 0);
    return;
  }
  // Walk back over at most 10 predecessors; a link that does not lead to a
  // readable person ends the walk there.
  int first = browser->current_record;
  int shown = 0;
  // Walking back on a copy keeps browser->current unchanged.
  ResourceRecord person = browser->current;
  while (shown < RESOURCE_BACK_ROWS && person.previous > RESOURCE_HEAD) {
    int previous = person.previous;
    // A person linked to itself stops here; a longer loop of links is bounded by the row limit.
    // After a failed read, first still names the last good person.
    if (previous == first || resource_read(browser->files->resources, previous, &person) != 0) break;
    first = previous;
    ++shown;
  }
  // With 3 predecessors found the current person is on row 4; with the full 10, on row 11, leaving
  // four rows below.
  browser->row = shown + 1;
  draw_resource_rows_from(browser, 1, first);
}
