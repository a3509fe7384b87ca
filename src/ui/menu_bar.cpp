#include "ui/menu_bar.h"

#include <cstdio>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

int menu_quit = 0;
unsigned char pending_menu_key = 0;
void (*after_menu_command)(void *) = nullptr;
int menu_bar_row = 3;

// Driver state. current_menu is the menu whose title is highlighted, -1 for
// "none" (the next pass opens menu_to_show again).
static MenuEntry *bar_menu = nullptr;
static void *bar_context = nullptr;  // handed to every command
static int menu_count = 0;
static int current_menu = -1;
static int menu_to_show = 0;
static int item_count = 0;   // items of the current menu
static int item_width = 0;   // longest item label, "~" not counted
static bool pulldown_open = false;
static int clicked_item = -1;  // set by the pull-down's mouse zone

static constexpr int KEY_SPACE = 32;
static constexpr int SELECT_PAUSE_MS = 250;

static int normal_attr() { return color_mode ? 0x1B : 0x07; }
static int highlight_attr() { return color_mode ? 0x5E : 0x70; }

void set_menu_bar_row(int row) { menu_bar_row = row; }

static bool is_separator(const char *label) {
  return (unsigned char)label[0] == MENU_SEPARATOR;
}

static int count_items(const MenuEntry *entry) {
  int count = 0;
  while (entry->items && entry->items[count].label) ++count;
  return count;
}

const char *menu_bar_help_id() {
  if (!bar_menu || current_menu < 0 || current_menu >= menu_count) return nullptr;
  const MenuEntry *entry = &bar_menu[current_menu];
  int item = entry->current_item;
  if (item < 0 || item >= count_items(entry)) return nullptr;
  return entry->items[item].help_id;
}

// Writes a hot label at a screen position, whatever window is on top.
static void put_hot_label_at(int column, int row, const char *text, int attribute) {
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  con_gotoxy(column, row);
  con_textattr(attribute);
  put_hot_label(text);
  set_text_area();
}

// The title as " ~Tasks " normally and "[~Tasks]" highlighted.
static void draw_title(const MenuEntry *entry, bool highlighted) {
  char text[96];
  snprintf(text, sizeof text, highlighted ? "[%s]" : " %s ", entry->title);
  put_hot_label_at(entry->column, menu_bar_row, text,
                   highlighted ? highlight_attr() : normal_attr());
}

static void draw_bar() {
  int attribute = normal_attr();
  con_textattr(attribute);
  if (menu_bar_row == SCREEN_ROWS) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column)
      con_put_cell(column, menu_bar_row, ' ', attribute);
  } else {
    // Inside the double frame that start-up draws around rows 2 to 5.
    for (int column = 2; column <= SCREEN_COLUMNS - 1; ++column)
      con_put_cell(column, menu_bar_row, ' ', attribute);
  }
  for (int i = 0; i < menu_count; ++i) {
    const MenuEntry *entry = &bar_menu[i];
    draw_title(entry, false);
    // Over the title word; a click queues the menu's Alt-key.
    add_bar_zone(entry->column + 1, menu_bar_row,
                 entry->column + visible_length(entry->title), menu_bar_row,
                 nullptr, "", entry->hot_key);
  }
  con_textattr(attribute);
}

// Pull-down item i at row i + 1 of the window, padded to the item width.
static void draw_item(const MenuEntry *entry, int item, bool highlighted) {
  if (!pulldown_open || item < 0 || item >= item_count) return;
  const char *label = entry->items[item].label;
  int attribute = is_separator(label) ? scheme_attr(1)
                  : highlighted       ? highlight_attr()
                                      : normal_attr();
  con_textattr(attribute);
  con_gotoxy(1, item + 1);
  put_hot_label(label);
  put_blanks(item_width - visible_length(label));
}

static void pulldown_clicked(void *, const char *, int, int y, int) { clicked_item = y - 1; }

static void open_pulldown(const MenuEntry *entry) {
  int column = entry->column;
  int row = menu_bar_row;
  clicked_item = -1;
  if (open_popup(column + 2, row + 1, column + 3 + item_width, row + item_count + 2, 1, 1) != 0)
    return;  // no memory: the title alone stays highlighted
  pulldown_open = true;
  if (entry->window_title && entry->window_title[0]) set_window_title(entry->window_title);
  add_window_zone(0, 0, item_width, item_count - 1, pulldown_clicked, "", 0);
  for (int i = 0; i < item_count; ++i) draw_item(entry, i, i == entry->current_item);
}

static void close_pulldown() {
  if (!pulldown_open) return;
  close_window();
  pulldown_open = false;
  clicked_item = -1;
}

// Highlights the title, shows the description on row 4 and opens the
// pull-down (a single-item menu such as Quit has none).
static void show_menu(int index) {
  current_menu = index;
  MenuEntry *entry = &bar_menu[index];
  draw_title(entry, true);
  set_prompt_row(4);
  show_prompt_line(entry->description ? entry->description : "");
  set_prompt_row(25);
  item_count = count_items(entry);
  item_width = 0;
  for (int i = 0; i < item_count; ++i) {
    int width = visible_length(entry->items[i].label);
    if (width > item_width) item_width = width;
  }
  if (entry->current_item < 0 || entry->current_item >= item_count) entry->current_item = 0;
  if (item_count > 1) open_pulldown(entry);
}

static int find_hot_key(int key) {
  for (int i = 0; i < menu_count; ++i)
    if (bar_menu[i].hot_key == key) return i;
  return -1;
}

// Calls the item's command with the pull-down closed. Afterwards the same
// menu opens again, unless the command queued another menu's Alt-key: then
// that key switches to its menu on the next pass.
static void choose_item(MenuEntry *entry, int item) {
  close_pulldown();
  MenuCommand command = entry->items[item].command;
  if (command) {
    command(bar_context, entry->column + 2, item + 3);
    if (after_menu_command) after_menu_command(bar_context);
  }
  int next = pending_menu_key ? find_hot_key(pending_menu_key) : -1;
  if (next < 0 || next == current_menu) current_menu = -1;
}

static void move_highlight(MenuEntry *entry, int item) {
  draw_item(entry, entry->current_item, false);
  entry->current_item = (int16_t)item;
  draw_item(entry, item, true);
}

// The next item in `step` direction that is not a separator, wrapping.
static int step_item(const MenuEntry *entry, int step) {
  int item = entry->current_item;
  for (int tries = 0; tries < item_count; ++tries) {
    item = (item + step + item_count) % item_count;
    if (!is_separator(entry->items[item].label)) return item;
  }
  return entry->current_item;
}

static void leave_menu(MenuEntry *entry, int next) {
  close_pulldown();
  draw_title(entry, false);
  menu_to_show = next;
}

// A letter: the first item whose hot letter it is runs at once.
static void choose_by_letter(MenuEntry *entry, int key) {
  if (item_count == 1) {
    con_beep();
    return;
  }
  for (int i = 0; i < item_count; ++i) {
    const char *label = entry->items[i].label;
    if (is_separator(label) || hot_letter(label) != key) continue;
    move_highlight(entry, i);
    clock_delay_ms(SELECT_PAUSE_MS);
    choose_item(entry, i);
    return;
  }
  con_beep();
}

static int next_menu_key() {
  int key = 0;
  while (key == 0 && !shutdown_requested) {
    if (pending_menu_key) {
      key = pending_menu_key;
      pending_menu_key = 0;
    } else {
      key = upper_ascii(read_key());
    }
  }
  return key;
}

static void act_on_key(MenuEntry *entry, int key) {
  switch (key) {
  case KEY_ENTER:
    if (item_count > 0) choose_item(entry, entry->current_item);
    else current_menu = -1;
    return;
  case KEY_SPACE:
  case KEY_DOWN:
    if (pulldown_open) move_highlight(entry, step_item(entry, 1));
    return;
  case KEY_UP:
    if (pulldown_open) move_highlight(entry, step_item(entry, -1));
    return;
  case KEY_LEFT:
    leave_menu(entry, (current_menu + menu_count - 1) % menu_count);
    return;
  case KEY_RIGHT:
    leave_menu(entry, (current_menu + 1) % menu_count);
    return;
  case KEY_ESC:
  case KEY_ALT_X:
  case MOUSE_WINDOW_ZONE:
  case MOUSE_BAR_ZONE:
  case MOUSE_KEY_HELP_ZONE:
  case MOUSE_MISS:
    return;  // a clicked zone's key, if any, arrives as the next key
  }
  int menu = find_hot_key(key);
  if (menu == current_menu) {
    if (item_count == 1) pending_menu_key = KEY_ENTER;  // runs Quit
  } else if (menu >= 0) {
    leave_menu(entry, menu);
  } else {
    choose_by_letter(entry, key);
  }
}

// A click on a pull-down item: highlight it, pause, run its command.
static void act_on_click(MenuEntry *entry) {
  int item = clicked_item;
  clicked_item = -1;
  if (item < 0 || item >= item_count || is_separator(entry->items[item].label)) return;
  move_highlight(entry, item);
  clock_delay_ms(SELECT_PAUSE_MS);
  if (entry->items[item].command) choose_item(entry, item);
}

void run_menu_bar(MenuEntry *menu, void *context) {
  menu_quit = 0;
  bar_menu = menu;
  bar_context = context;
  help_id_provider = menu_bar_help_id;
  set_cursor_shape(CURSOR_HIDDEN);
  menu_count = 0;
  while (menu[menu_count].column != 0) ++menu_count;
  if (menu_count == 0) return;
  set_text_area();
  clear_bar_zones();  // a second run must not stack a second set of zones
  draw_bar();

  menu_to_show = 0;
  current_menu = -1;
  pulldown_open = false;
  clicked_item = -1;
  while (!menu_quit && !shutdown_requested) {
    set_cursor_shape(CURSOR_HIDDEN);
    if (menu_to_show != current_menu) show_menu(menu_to_show);
    MenuEntry *entry = &bar_menu[current_menu];
    int key = next_menu_key();
    if (shutdown_requested) break;
    if (clicked_item != -1) act_on_click(entry);
    // A command run by the click has closed the pull-down; the key that
    // came with the click is a mouse event code and means nothing more.
    if (current_menu == -1) continue;
    act_on_key(entry, key);
  }
  close_pulldown();
  if (help_id_provider == menu_bar_help_id) help_id_provider = nullptr;
  current_menu = -1;
  bar_menu = nullptr;
  bar_context = nullptr;
  set_cursor_shape(CURSOR_INSERT);
}
