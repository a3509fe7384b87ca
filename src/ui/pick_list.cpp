// Pick lists: the names are fetched through the caller's callbacks into a
// sorted doubly linked list, shown page by page in a pop-up window, and
// chosen with the cursor keys, a first letter or a click.
#include "ui/pick_list.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "ui/key_reader.h"
#include "ui/menu_label.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

static PickList pick;

// The items come from blocks of ITEM_BLOCK items: a list of thousands of
// names costs a few allocations instead of one a name.
constexpr int ITEM_BLOCK = 1024;
static std::vector<std::unique_ptr<PickItem[]>> item_blocks;
static int items_in_last_block = ITEM_BLOCK;

// A new item, or null when no memory is left.
static PickItem *new_item() {
  if (items_in_last_block == ITEM_BLOCK) {
    PickItem *block = new (std::nothrow) PickItem[ITEM_BLOCK];
    if (!block) return nullptr;
    try {
      item_blocks.emplace_back(block);
    } catch (const std::bad_alloc &) {
      delete[] block;
      return nullptr;
    }
    items_in_last_block = 0;
  }
  return &item_blocks.back()[items_in_last_block++];
}

constexpr int PICK_NORMAL_COLUMN = 4;     // scheme column of names not highlighted
constexpr int PICK_SELECTION_COLUMN = 6;  // selection-bar attribute
constexpr int PICK_SCHEME = 2;
constexpr int PICK_MIN_WIDTH = 17;
constexpr long PICK_CLICK_PAUSE_MS = 250;
constexpr int16_t PICK_MAX_ITEMS = INT16_MAX;  // count is 16-bit

static void release_items() {
  item_blocks.clear();
  items_in_last_block = ITEM_BLOCK;
  pick.items = pick.tail = nullptr;
  pick.count = 0;
}

// The new item goes before the first item whose name does not compare less,
// or last when there is none; an equal name therefore goes before the one
// already there. The directory search delivers names in ascending order, so
// a name greater than the tail's is appended at once: building such a list
// costs one comparison a name instead of a walk from the head.
static void insert_item(PickItem *item) {
  item->previous = item->next = nullptr;
  if (!pick.items) {
    pick.items = pick.tail = item;
    return;
  }
  if (compare_ascii_nocase(item->name, pick.tail->name) > 0) {
    item->previous = pick.tail;
    pick.tail->next = item;
    pick.tail = item;
    return;
  }
  // The tail does not compare less, so the walk ends there at the latest.
  PickItem *walk = pick.items;
  while (compare_ascii_nocase(item->name, walk->name) > 0 && walk->next) walk = walk->next;
  item->next = walk;
  item->previous = walk->previous;
  if (walk->previous)
    walk->previous->next = item;
  else
    pick.items = item;
  walk->previous = item;
}

// Stores a fetched name (after the filter). 0 when no memory was left.
static int add_item(const char *buffer, PickItemFilter item_filter) {
  PickItem *item = new_item();
  if (!item) return 0;
  memcpy(item->name, buffer, PICK_NAME_SIZE - 1);
  item->name[PICK_NAME_SIZE - 1] = 0;
  if (item_filter) item_filter(item->name);
  item->name[PICK_NAME_SIZE - 1] = 0;
  insert_item(item);
  pick.count++;
  return 1;
}

static PickItem *item_at(int index) {
  PickItem *item = pick.items;
  for (int i = 0; item && i < index; ++i) item = item->next;
  return item;
}

static int row_of(int index) { return index / pick.columns; }
// The list row shown on the window's first row.
static int top_row() { return row_of(pick.current) - (pick.screen_row - 1); }

// A name at window column x, row y (from 1, inside the frame), written as
// it is but never past the window's inside.
static void put_name(int x, int y, const char *name, int attribute) {
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  int row = top + y - 1;
  if (row > bottom) return;
  con_textattr(attribute);
  for (int column = left + x - 1; *name && column <= right; ++name, ++column)
    put_cell((unsigned char)*name, row, column);
}

static int normal_attr() { return scheme_attr(PICK_NORMAL_COLUMN); }
static int selection_attr() { return scheme_attr(PICK_SELECTION_COLUMN); }

// Item `index` on its page row, if that row is on the page.
static void draw_item(int index, int highlighted) {
  int window_row = row_of(index) - top_row() + 1;
  if (window_row < 1 || window_row > pick.page_rows) return;
  PickItem *item = item_at(index);
  if (!item) return;
  int column = index % pick.columns;
  put_name(column * pick.column_width + 3, window_row, item->name,
           highlighted ? selection_attr() : normal_attr());
}

// Every item of list row `list_row` on window row `window_row`, in the
// normal colour (the caller draws the highlight).
static void draw_row(int list_row, int window_row) {
  int index = list_row * pick.columns;
  PickItem *item = item_at(index);
  for (int k = 0; item && k < pick.columns; ++k, item = item->next)
    put_name(k * pick.column_width + 3, window_row, item->name, normal_attr());
}

// Clears the window and fills it from list row `first` downwards.
static void draw_page(int first) {
  con_textattr(normal_attr());
  con_clrscr();
  int rows = (pick.count + pick.columns - 1) / pick.columns;
  for (int r = 0; r < pick.page_rows && first + r < rows; ++r) draw_row(first + r, r + 1);
}

static void scroll_page(int up) {
  con_textattr(normal_attr());
  scroll_window(up);
}

// Home, End and the letter search: only the highlight moves when the new
// item's row is on the page, else the page is redrawn from that row.
static void jump_to(int index) {
  int first = top_row();
  int rows = (pick.count + pick.columns - 1) / pick.columns;
  int row = row_of(index);
  int last_on_page = first + pick.page_rows - 1;
  if (last_on_page > rows - 1) last_on_page = rows - 1;
  pick.current = (int16_t)index;
  if (row >= first && row <= last_on_page) {
    pick.screen_row = (int16_t)(row - first + 1);
  } else {
    pick.screen_row = 1;
    draw_page(row);
  }
}

static void move_up() {
  if (pick.current < pick.columns) return;
  pick.current = (int16_t)(pick.current - pick.columns);
  if (pick.screen_row > 1) {
    pick.screen_row--;
  } else {
    scroll_page(0);
    draw_row(row_of(pick.current), 1);
  }
}

// The current item moved one list row further down: scroll when that row
// was below the page.
static void row_down() {
  if (pick.screen_row < pick.page_rows) {
    pick.screen_row++;
    return;
  }
  scroll_page(1);
  draw_row(row_of(pick.current), pick.page_rows);
}

static void row_up() {
  if (pick.screen_row > 1) {
    pick.screen_row--;
    return;
  }
  scroll_page(0);
  draw_row(row_of(pick.current), 1);
}

static void move_down() {
  if (pick.current >= pick.count - 1) return;
  int old_row = row_of(pick.current);
  int next = pick.current + pick.columns;
  if (next > pick.count - 1) next = pick.count - 1;
  pick.current = (int16_t)next;
  if (row_of(next) != old_row) row_down();
}

static void move_left() {
  if (pick.current <= 0) return;
  int old_row = row_of(pick.current);
  pick.current--;
  if (row_of(pick.current) != old_row) row_up();
}

static void move_right() {
  if (pick.current >= pick.count - 1) return;
  int old_row = row_of(pick.current);
  pick.current++;
  if (row_of(pick.current) != old_row) row_down();
}

// The first item after the current one (wrapping) whose first character in
// upper case is `key`; -1 when none. The current item is never a match.
static int find_letter(int key) {
  int index = pick.current;
  PickItem *item = item_at(index);
  for (int step = 1; step < pick.count; ++step) {
    item = item && item->next ? item->next : pick.items;
    index = (index + 1) % pick.count;
    if (upper_ascii((unsigned char)item->name[0]) == key) return index;
  }
  return -1;
}

// The visible item under the recorded click, or -1.
static int clicked_item() {
  if (pick.click_y < 1 || pick.click_y > pick.page_rows) return -1;
  int column = (pick.click_x - 3) / pick.column_width;
  if (column < 0 || column >= pick.columns) return -1;
  int index = (top_row() + pick.click_y - 1) * pick.columns + column;
  return index < pick.count ? index : -1;
}

static void record_click(void *, const char *, int x, int y, int) {
  pick.click_x = (int16_t)x;
  pick.click_y = (int16_t)y;
}

// One click on a name chooses it: highlight, a short pause, then Enter.
static void take_click() {
  int index = clicked_item();
  pick.click_x = pick.click_y = 0;
  if (index < 0) {
    con_beep();
    return;
  }
  draw_item(pick.current, 0);
  jump_to(index);
  draw_item(pick.current, 1);
  console_present();
  clock_delay_ms(PICK_CLICK_PAUSE_MS);
  push_key(KEY_ENTER);
}

// Runs the key loop; returns the key that ended it (Enter or Esc).
static int run_keys() {
  for (;;) {
    int key = upper_ascii(read_key());
    if (pick.click_x != 0) take_click();
    if (shutdown_requested) return KEY_ESC;
    switch (key) {
    case MOUSE_WINDOW_ZONE:
    case MOUSE_BAR_ZONE:
    case MOUSE_KEY_HELP_ZONE:
    case MOUSE_MISS:
      continue;
    case KEY_ENTER:
    case KEY_ESC:
      return key;
    }
    int old = pick.current;
    draw_item(old, 0);
    switch (key) {
    case KEY_HOME: jump_to(0); break;
    case KEY_END: jump_to(pick.count - 1); break;
    case KEY_UP: move_up(); break;
    case KEY_DOWN: move_down(); break;
    case KEY_LEFT: move_left(); break;
    case KEY_RIGHT: move_right(); break;
    default: {
      int found = find_letter(key);
      if (found < 0)
        con_beep();
      else
        jump_to(found);
    }
    }
    draw_item(pick.current, 1);
  }
}

// Footer "Up/Down" ends two columns left of the right frame corner; its
// words become the scroll zones. Zone coordinates count from 0 at the
// window's inside.
static void add_zones(int window_width, int height) {
  const int footer_length = 7;  // "Up/Down"
  // The footer's first screen column is left + window_width - 2 - footer_length;
  // the inside starts at left + 1.
  int footer_x = window_width - 3 - footer_length;
  int footer_y = height - 2;
  add_window_zone(footer_x, footer_y, footer_x + 1, footer_y, repeat_zone_key, "", KEY_UP);
  add_window_zone(footer_x + 3, footer_y, footer_x + 6, footer_y, repeat_zone_key, "",
                  KEY_DOWN);
  add_window_zone(0, 0, window_width - 3, height - 3, record_click, "", 0);
}

void pick_list(void *source, char *result, int left, int top, int width, int height,
               int column_width, const char *title, PickFirstItem first_item,
               PickNextItem next_item, PickItemFilter item_filter, const char *help_id) {
  if (!title) title = "";
  result[0] = 0;
  release_items();
  pick = PickList();
  char buffer[PICK_NAME_SIZE];
  memset(buffer, 0, sizeof buffer);
  if (!first_item || !first_item(source, buffer)) {
    show_alert(25, 10, "No Matches Exist");
    return;
  }
  pick.column_width = (int16_t)(column_width > 0 ? column_width : 1);
  int columns = (width - 2) / pick.column_width;
  pick.columns = (int16_t)(columns > 0 ? columns : 1);
  pick.page_rows = (int16_t)(height - 2 > 0 ? height - 2 : 1);

  int window_width = (int)strlen(title) + 6;
  if (window_width < PICK_MIN_WIDTH) window_width = PICK_MIN_WIDTH;
  if (window_width < width) window_width = width;
  if (open_popup(left, top, left + window_width - 1, top + height - 1, PICK_SCHEME, 1) != 0)
    return;
  set_cursor_shape(CURSOR_HIDDEN);
  set_window_title(title);
  set_window_footer("Up/Down", 0);
  add_zones(window_width, height);
  HelpScope help(help_id);

  // A name that finds no memory ends the building: the list offers the
  // names read so far.
  if (add_item(buffer, item_filter)) {
    memset(buffer, 0, sizeof buffer);
    while (pick.count < PICK_MAX_ITEMS && next_item && next_item(source, buffer)) {
      if (!add_item(buffer, item_filter)) break;
      memset(buffer, 0, sizeof buffer);
    }
  }
  pick.current = 0;
  pick.screen_row = 1;
  int key = KEY_ESC;
  if (pick.count > 0) {
    draw_page(0);
    draw_item(0, 1);
    key = run_keys();
  }

  close_window();
  PickItem *chosen = item_at(pick.current);
  if (chosen && key != KEY_ESC) memcpy(result, chosen->name, PICK_NAME_SIZE);
  release_items();
}

// The directory search of pick_file: what to look for, and the names found,
// handed out one by one.
struct FileSearch {
  const char *directory;
  const char *pattern;
  std::vector<ShortFileName> found;
  size_t next;
};

static_assert(sizeof(ShortFileName::text) <= PICK_NAME_SIZE, "a file name fits a pick list name");

static int next_file(void *source, char *buffer) {
  FileSearch *search = (FileSearch *)source;
  if (search->next >= search->found.size()) return 0;
  memcpy(buffer, search->found[search->next++].text, sizeof(ShortFileName::text));
  return 1;
}

static int first_file(void *source, char *buffer) {
  FileSearch *search = (FileSearch *)source;
  search->found = find_short_files(search->directory, search->pattern);
  search->next = 0;
  return next_file(source, buffer);
}

static void base_name_only(char *buffer) {
  char *dot = strchr(buffer, '.');
  if (dot) *dot = 0;
}

void pick_file(const char *directory, const char *pattern, const char *title, char *result,
               const char *help_id) {
  // The search path must fit a composed path; one that does not finds nothing.
  char path[PATH_BUFFER_SIZE];
  FileSearch search = {directory, pattern, {}, 0};
  bool fits = build_path(path, directory, "/", pattern, nullptr) == 0;
  pick_list(&search, result, 10, 7, 63, 8, 12, title, fits ? first_file : nullptr, next_file,
            base_name_only, help_id);
}
