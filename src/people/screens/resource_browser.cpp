// The resource browser: a window over the work area with the column heads,
// 15 list rows and one current person, driven by keys and clicks. After
// every action that changed a file, RES.DB and CALENDAR.DB are written back
// and a failure is shown.
//
// The browser keeps the list order and each person's search text in memory
// (read once when it opens and again after an addition, change or
// deletion), so that End and the finds need not walk the file through its
// two cached pages: with thousands of people such a walk reads a page per
// person.
#include "people/screens/resource_browser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "people/calendar.h"
#include "people/resource_search.h"
#include "people/resources.h"
#include "people/screens/people_messages.h"
#include "people/screens/resource_form.h"
#include "people/screens/resource_view.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "store/text_helpers.h"
#include "ui/dialer.h"
#include "ui/form.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

constexpr int PAGE_STEP = 14;
constexpr int TAG_CLICK_COLUMNS = 5;
const char COLUMN_HEADS[] =
    "      Name        Serial        Dept.            Phone           Mail Code";

void rebuild_index(ResourceBrowser *b) {
  b->records.clear();
  b->texts.clear();
  ResourceWalk walk;
  ResourceRecord person;
  char text[RESOURCE_SEARCH_TEXT_SIZE];
  for (int r = resource_walk_first(b->files->resources, &walk, &person); r != 0;
       r = resource_walk_next(&walk, &person)) {
    resource_search_text(&person, text);
    b->records.push_back(r);
    b->texts.push_back(text);
  }
}

// Position of a record in the list, or -1.
long index_of(ResourceBrowser *b, int record) {
  auto found = std::find(b->records.begin(), b->records.end(), record);
  return found == b->records.end() ? -1 : found - b->records.begin();
}

// The list rows' click zone; its context is the browser.
void record_click(void *context, const char *, int x, int y, int) {
  ResourceBrowser *b = static_cast<ResourceBrowser *>(context);
  b->click_x = x;
  b->click_y = y;
}

// Reads a person into the current buffer. 0, or -1.
int make_current(ResourceBrowser *b, int record) {
  if (record <= RESOURCE_HEAD || resource_read(b->files->resources, record, &b->current) != 0) return -1;
  b->current_record = record;
  return 0;
}

void set_empty(ResourceBrowser *b) {
  b->current_record = 0;
  b->row = 0;
}

// The first person becomes current, or none when the list is empty.
void go_first(ResourceBrowser *b) {
  ResourceRecord head;
  if (resource_read(b->files->resources, RESOURCE_HEAD, &head) != 0 || make_current(b, head.next) != 0) set_empty(b);
}

void draw_current_row(ResourceBrowser *b, int current) {
  if (b->row > 0) draw_resource_row(b->row, &b->current, current);
}

void draw_heads() {
  begin_screen_draw();
  con_textattr(scheme_attr(3));
  for (int i = 0; COLUMN_HEADS[i]; ++i) put_cell(static_cast<unsigned char>(COLUMN_HEADS[i]), 7, 2 + i);
  // A line under each head word.
  for (int i = 0; COLUMN_HEADS[i]; ++i)
    put_cell(COLUMN_HEADS[i] != ' ' ? 196 : ' ', 8, 2 + i);
  end_screen_draw();
}

// Writes back what an action changed; a failure is shown once.
void write_back(ResourceBrowser *b) {
  int failed = b->files->resources->file && record_file_write_back(b->files->resources->file) != 0;
  if (b->files->calendar->file && record_file_write_back(b->files->calendar->file) != 0) failed = 1;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
}

// One person up (direction -1) or down (+1); at the top or bottom row the
// list scrolls, at either end of the list a beep.
void step(ResourceBrowser *b, int direction) {
  int to = direction < 0 ? b->current.previous : b->current.next;
  ResourceRecord person;
  if (b->row == 0 || to <= RESOURCE_HEAD || resource_read(b->files->resources, to, &person) != 0) {
    con_beep();
    return;
  }
  draw_current_row(b, 0);
  b->current = person;
  b->current_record = to;
  int edge = direction < 0 ? 1 : RESOURCE_PAGE_ROWS;
  if (b->row == edge) {
    con_scroll(2, RESOURCE_FIRST_ROW, 79, RESOURCE_FIRST_ROW + RESOURCE_PAGE_ROWS - 1, direction,
               con_getattr());
    int *rows = b->row_record + 1;
    if (direction < 0)
      memmove(rows + 1, rows, (RESOURCE_PAGE_ROWS - 1) * sizeof(int));
    else
      memmove(rows, rows + 1, (RESOURCE_PAGE_ROWS - 1) * sizeof(int));
    b->row_record[edge] = to;
  } else {
    b->row += direction;
  }
  draw_current_row(b, 1);
}

// Moves up to `count` people back (count < 0) or forward along the list.
void move_by(ResourceBrowser *b, int count) {
  if (b->row == 0) return;
  ResourceRecord person = b->current;
  int record = b->current_record;
  for (int step = 0; step < (count < 0 ? -count : count); ++step) {
    int to = count < 0 ? person.previous : person.next;
    ResourceRecord read;
    if (to <= RESOURCE_HEAD || to == record || resource_read(b->files->resources, to, &read) != 0) break;
    person = read;
    record = to;
  }
  b->current = person;
  b->current_record = record;
  redraw_resource_page(b);
}

void go_end(ResourceBrowser *b) {
  if (b->row == 0 || b->records.empty()) return;
  if (make_current(b, b->records.back()) != 0) go_first(b);
  redraw_resource_page(b);
}

void toggle_tag(ResourceBrowser *b) {
  if (b->row == 0) return;
  b->current.flags ^= RESOURCE_TAGGED;
  if (resource_write(b->files->resources, b->current_record, &b->current) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    resource_read(b->files->resources, b->current_record, &b->current);
  }
  draw_current_row(b, 1);
  write_back(b);
}

void delete_current(ResourceBrowser *b) {
  if (b->row == 0) return;
  if (!ask_yes_no(20, 14, "Delete This Entry")) return;
  ResourceRecord gone = b->current;
  int gone_record = b->current_record;
  int next = gone.next, previous = gone.previous;  // unlinking clears them
  // A failed release keeps the person (a head already released is given a
  // new chain by worklark-check --repair).
  if (gone.calendar_head == NO_CALENDAR) {
    show_alert(0, 10, NO_CALENDAR_EXISTS);
  } else if (calendar_delete_chain(b->files->calendar, gone.calendar_head) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    write_back(b);
    redraw_resource_page(b);
    return;
  }
  if (resource_unlink(b->files->resources, gone_record, &gone) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    write_back(b);
    redraw_resource_page(b);
    return;
  }
  // Unlinked but still in use: worklark-check --repair lists the person again.
  if (!record_file_delete(b->files->resources->file, static_cast<uint16_t>(gone_record)))
    show_alert(0, 10, DISK_WRITE_ERROR);
  // The next person takes the row; after the last person, the previous one
  // on the row above.
  if (make_current(b, next) == 0) {
    draw_resource_rows_from(b, b->row, b->current_record);
  } else if (make_current(b, previous) == 0) {
    if (b->row > 1) {
      --b->row;
      draw_resource_rows_from(b, b->row, b->current_record);
    } else {
      redraw_resource_page(b);
    }
  } else {
    set_empty(b);
    redraw_resource_page(b);
  }
  rebuild_index(b);
  write_back(b);
}

void change_current(ResourceBrowser *b) {
  if (b->row == 0) return;
  ResourceEditResult result = resource_change(b->files, &b->current, b->current_record);
  if (result == RESOURCE_EDIT_MOVED) redraw_resource_page(b);
  if (result == RESOURCE_EDIT_ROW) draw_current_row(b, 1);
  if (result != RESOURCE_EDIT_NONE) rebuild_index(b);
  write_back(b);
}

void add_person(ResourceBrowser *b) {
  if (resource_add(b->files, &b->current, &b->current_record) == RESOURCE_EDIT_MOVED) {
    if (b->row == 0 && b->current_record == 0) go_first(b);
    redraw_resource_page(b);
    rebuild_index(b);
  }
  write_back(b);
}

// "Search Form Input": the field edits a copy, so Esc keeps the search.
char search_value[RESOURCE_SEARCH_SIZE];
FormField search_fields[] = {
    {3, 3, 1, search_value, "Search for: [^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^]", "fhelp1", nullptr,
     nullptr, nullptr, nullptr, -1, -1, FIELD_STAY, FIELD_STAY, nullptr, 0},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};
FormScreen search_form = {7, 64, 10, 14, "Search String Input", 2, 1, nullptr, nullptr, search_fields,
                          nullptr, nullptr};

// The first person from list position `from` on whose search text holds
// the search string: it becomes current. False when none does.
bool find_from(ResourceBrowser *b, size_t from) {
  char key[RESOURCE_SEARCH_SIZE];
  resource_search_key(resource_search, key);
  for (size_t i = from; i < b->texts.size(); ++i) {
    if (b->texts[i].find(key) == std::string::npos) continue;
    int old_row = b->row;
    if (make_current(b, b->records[i]) != 0) return false;
    if (old_row == 0) b->row = 1;
    redraw_resource_page(b);
    return true;
  }
  return false;
}

void find_person(ResourceBrowser *b) {
  snprintf(search_value, sizeof search_value, "%-40s", resource_search);
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&search_form, 0);
  set_key_help(saved_key_help);
  char trimmed[RESOURCE_SEARCH_SIZE];
  resource_search_key(search_value, trimmed);
  if (key == 27 || trimmed[0] == '\0') {
    show_alert(0, 10, "Find Canceled");
    return;
  }
  copy_bounded(resource_search, search_value, sizeof resource_search);
  if (!find_from(b, 0)) {
    show_alert(0, 10, "No Match Found");
    return;
  }
  flash_message(0, 10, "F5 Repeats Search");
}

void repeat_find(ResourceBrowser *b) {
  char trimmed[RESOURCE_SEARCH_SIZE];
  resource_search_key(resource_search, trimmed);
  if (trimmed[0] == '\0') {
    show_alert(0, 10, "No Search String");
    return;
  }
  long at = index_of(b, b->current_record);
  if (b->row == 0 || at < 0 || !find_from(b, static_cast<size_t>(at) + 1)) show_alert(0, 10, "No Match Found");
}

// A click on the list rows: that person becomes current; the first five
// columns toggle the tag; a click on the current row acts as Enter.
void take_click(ResourceBrowser *b) {
  int x = b->click_x, y = b->click_y;
  b->click_x = b->click_y = 0;
  if (y < 1 || y > RESOURCE_PAGE_ROWS || b->row_record[y] == 0) {
    con_beep();
    return;
  }
  if (y != b->row) {
    ResourceRecord person;
    if (resource_read(b->files->resources, b->row_record[y], &person) != 0) {
      con_beep();
      return;
    }
    draw_current_row(b, 0);
    b->current = person;
    b->current_record = b->row_record[y];
    b->row = y;
    draw_current_row(b, 1);
    if (x <= TAG_CLICK_COLUMNS) toggle_tag(b);
    return;
  }
  if (x <= TAG_CLICK_COLUMNS)
    toggle_tag(b);
  else
    change_current(b);
}

// Alt-keys that leave the browser for a menu of the bar.
bool is_menu_key(int key) {
  return key == KEY_ALT_T || key == KEY_ALT_P || key == KEY_ALT_R || key == KEY_ALT_S ||
         key == KEY_ALT_I || key == KEY_ALT_Q;
}

// One key; false when the browser ends. A click recorded on the list rows
// (by the zone, inside the key reader) is taken first.
bool act_on(ResourceBrowser *b, int key) {
  if (b->click_y != 0) take_click(b);
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  switch (key) {
  case KEY_UP: step(b, -1); break;
  case KEY_DOWN: step(b, 1); break;
  case KEY_PGUP: move_by(b, -PAGE_STEP); break;
  case KEY_PGDN: move_by(b, PAGE_STEP); break;
  case KEY_HOME:
    if (b->row != 0) {
      go_first(b);
      redraw_resource_page(b);
    }
    break;
  case KEY_END: go_end(b); break;
  case KEY_ENTER: change_current(b); break;
  case KEY_INS:
  case '+': add_person(b); break;
  case KEY_DEL:
  case '-': delete_current(b); break;
  case 'T': toggle_tag(b); break;
  case KEY_CTRL_F5: find_person(b); break;
  case KEY_F5: repeat_find(b); break;
  case KEY_F10:
    if (b->row != 0) {
      resource_calendar(b->files->calendar, &b->current);
      write_back(b);
    }
    break;
  case KEY_ESC: return false;
  case MOUSE_WINDOW_ZONE:
  case MOUSE_BAR_ZONE:
  case MOUSE_KEY_HELP_ZONE:
  case MOUSE_MISS: break;
  default:
    if (is_menu_key(key)) {
      pending_menu_key = static_cast<unsigned char>(key);
      return false;
    }
    con_beep();
  }
  return true;
}

}  // namespace

char resource_search[RESOURCE_SEARCH_SIZE];

void resource_browse(const PeopleFiles *people) {
  ResourceBrowser browser;
  ResourceBrowser *b = &browser;
  b->files = people;
  HelpScope help("RESSCR");
  set_key_help(KEY_HELP_RESOURCES);
  if (open_window(1, 6, 80, 24, 1, 1) != 0) {
    set_key_help(KEY_HELP_MENU);
    return;
  }
  inset_window(0, 3);
  set_cursor_shape(CURSOR_HIDDEN);
  draw_heads();
  add_window_zone(0, 0, 79, RESOURCE_PAGE_ROWS - 1, record_click, "", 0, b);
  go_first(b);
  rebuild_index(b);
  b->row = b->current_record ? 1 : 0;
  draw_resource_rows_from(b, 1, b->current_record);
  DialSource dial;
  dial.prefix_first = 1;
  DialScope dialing(&dial);
  for (;;) {
    // F8 dials the current person's phone; with an empty list, nothing.
    dial.number = b->row != 0 ? b->current.phone : nullptr;
    if (shutdown_requested || !act_on(b, read_key())) break;
  }
  close_window();
  set_key_help(KEY_HELP_MENU);
}
