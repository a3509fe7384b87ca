#include "ui/select_menu.h"

#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

SelectMenu *top_select_menu = nullptr;
char select_help_id[SELECT_HELP_MAX + 1];

// current_help_id as it was before the outermost select menu opened.
static const char *saved_help_id = nullptr;

static constexpr int KEY_SPACE = 32;
static constexpr int SELECT_PAUSE_MS = 250;

static int normal_attr() { return color_mode ? 0x1B : 0x07; }
static int highlight_attr() { return color_mode ? 0x5E : 0x70; }

// One item of a menu string: the label runs up to its "^", the help
// identifier from there to the next "|" or the end.
struct SelectItem {
  const char *label;
  int label_length;
  const char *help;
  int help_length;
};

// Finds item `index`; items are counted by their "^". False when the
// string has fewer items.
static bool find_select_item(const char *text, int index, SelectItem *item) {
  const char *start = text;
  for (int i = 0;; ++i) {
    const char *caret = strchr(start, '^');
    if (!caret) return false;
    const char *help = caret + 1;
    const char *bar = strchr(help, '|');
    if (i == index) {
      item->label = start;
      item->label_length = (int)(caret - start);
      item->help = help;
      item->help_length = bar ? (int)(bar - help) : (int)strlen(help);
      return true;
    }
    if (!bar) return false;
    start = bar + 1;
  }
}

// The label of item `index` as its own string (empty when there is none).
static void select_label(const SelectMenu *menu, int index, char *label) {
  SelectItem item;
  label[0] = 0;
  if (!find_select_item(menu->text, index, &item)) return;
  memcpy(label, item.label, item.label_length);
  label[item.label_length] = 0;
}

static void copy_help_id(const SelectMenu *menu, int index) {
  SelectItem item;
  select_help_id[0] = 0;
  if (!find_select_item(menu->text, index, &item)) return;
  int length = item.help_length < SELECT_HELP_MAX ? item.help_length : SELECT_HELP_MAX;
  memcpy(select_help_id, item.help, length);
  select_help_id[length] = 0;
}

// Item i at row i + 1 of the window from column 2, padded to the item
// width. Highlighting an item also makes its help the one F1 shows.
static void draw_select_item(const SelectMenu *menu, int index, bool highlighted) {
  if (highlighted) copy_help_id(menu, index);
  if (!menu->has_window || index < 0 || index >= menu->item_count) return;
  char label[SELECT_TEXT_MAX + 1];
  select_label(menu, index, label);
  con_textattr(highlighted ? highlight_attr() : normal_attr());
  con_gotoxy(2, index + 1);
  put_hot_label(label);
  put_blanks(menu->item_width - visible_length(label));
}

// The zone over a menu's items; its context is the menu.
static void select_zone_clicked(void *context, const char *, int, int y, int) {
  static_cast<SelectMenu *>(context)->clicked = (int16_t)(y - 1);
}

static void copy_text(char *to, const char *from, int max) {
  if (!from) from = "";
  int length = (int)strnlen(from, max);
  memcpy(to, from, length);
  to[length] = 0;
}

void open_select_menu(const char *text, int left, int top, int initial_item, const char *extra_keys) {
  SelectMenu *menu = (SelectMenu *)calloc(1, sizeof(SelectMenu));
  if (!menu) return;  // nothing opens; run_select_menu then answers 0
  help_id_provider = menu_bar_help_id;
  if (!top_select_menu) saved_help_id = current_help_id;
  current_help_id = select_help_id;

  copy_text(menu->text, text, SELECT_TEXT_MAX);
  copy_text(menu->extra_keys, extra_keys, SELECT_EXTRA_MAX);
  SelectItem item;
  while (find_select_item(menu->text, menu->item_count, &item)) {
    int width = 0;
    for (int i = 0; i < item.label_length; ++i)
      if (item.label[i] != '~') ++width;
    if (width > menu->item_width) menu->item_width = (int16_t)width;
    menu->item_count++;
  }
  int current = initial_item > 0 ? initial_item - 1 : 0;
  if (current >= menu->item_count) current = menu->item_count > 0 ? menu->item_count - 1 : 0;
  menu->current_item = (int16_t)current;
  menu->previous = top_select_menu;
  top_select_menu = menu;
  menu->clicked = -1;
  set_cursor_shape(CURSOR_HIDDEN);
  copy_help_id(menu, current);

  // A menu of one item gets its window too, so that the user sees what
  // Enter chooses and the caller's window title lands on this window.
  if (menu->item_count < 1) return;
  int width = menu->item_width;
  if (open_popup(left, top, left + width + 3, top + menu->item_count + 1, 1, 1) != 0) return;
  menu->has_window = 1;
  add_window_zone(0, 0, width + 1, menu->item_count - 1, select_zone_clicked, "", 0, menu);
  for (int i = 0; i < menu->item_count; ++i) draw_select_item(menu, i, i == current);
}

static void move_select(SelectMenu *menu, int index) {
  draw_select_item(menu, menu->current_item, false);
  menu->current_item = (int16_t)index;
  draw_select_item(menu, index, true);
}

static bool is_extra_key(const SelectMenu *menu, int key) {
  if (key <= 0 || key > 255) return false;
  for (const char *p = menu->extra_keys; *p; ++p)
    if (upper_ascii((unsigned char)*p) == key) return true;
  return false;
}

// The item whose hot letter is `key`, -1 when none.
static int find_hot_item(const SelectMenu *menu, int key) {
  if (key <= 0) return -1;
  char label[SELECT_TEXT_MAX + 1];
  for (int i = 0; i < menu->item_count; ++i) {
    select_label(menu, i, label);
    if (hot_letter(label) == key) return i;
  }
  return -1;
}

int16_t run_select_menu() {
  SelectMenu *menu = top_select_menu;
  if (!menu) return 0;
  int count = menu->item_count;
  for (;;) {
    int key = upper_ascii(read_key());
    if (menu->clicked != -1) {
      int index = menu->clicked;
      menu->clicked = -1;
      if (index >= 0 && index < count) {
        move_select(menu, index);
        clock_delay_ms(SELECT_PAUSE_MS);
        return (int16_t)(index + 1);
      }
    }
    if (shutdown_requested) return 0;
    if (is_extra_key(menu, key)) return (int16_t)key;
    switch (key) {
    case KEY_ENTER:
      if (count > 0) return (int16_t)(menu->current_item + 1);
      continue;
    case KEY_ESC:  // a right click arrives as Esc too
      return 0;
    case MOUSE_WINDOW_ZONE:
    case MOUSE_BAR_ZONE:
    case MOUSE_KEY_HELP_ZONE:
    case MOUSE_MISS:
      continue;
    case KEY_SPACE:
    case KEY_DOWN:
      if (count > 0) move_select(menu, (menu->current_item + 1) % count);
      continue;
    case KEY_UP:
      if (count > 0) move_select(menu, (menu->current_item + count - 1) % count);
      continue;
    }
    int index = find_hot_item(menu, key);
    if (index < 0) {
      con_beep();
      continue;
    }
    move_select(menu, index);
    clock_delay_ms(SELECT_PAUSE_MS);
    return (int16_t)(index + 1);
  }
}

void close_select_menu() {
  SelectMenu *menu = top_select_menu;
  if (!menu) return;
  if (menu->has_window) close_window();
  top_select_menu = menu->previous;
  free(menu);
  if (top_select_menu) {
    // F1 explains the outer menu's highlighted item again.
    copy_help_id(top_select_menu, top_select_menu->current_item);
  } else {
    current_help_id = saved_help_id;
  }
}

int choose_from_menu(const char *text, int left, int top, int initial_item, const char *title) {
  open_select_menu(text, left, top, initial_item, "");
  if (title) set_window_title(title);
  int choice = run_select_menu();
  close_select_menu();
  return choice;
}
