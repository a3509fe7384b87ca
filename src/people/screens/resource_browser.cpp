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

int click_x = 0, click_y = 0;  // last click on the list rows, from 1; 0 = none
const PeopleFiles *files = nullptr;  // the files of the running browser

// The list as it stands in the file: record numbers in list order and the
// search text of each.
struct ListIndex {
  std::vector<int> records;
  std::vector<std::string> texts;
};
ListIndex list_index;

void rebuild_index() {
  list_index.records.clear();
  list_index.texts.clear();
  ResourceWalk walk;
  ResourceRecord person;
  char text[RESOURCE_SEARCH_TEXT_SIZE];
  for (int r = resource_walk_first(files->resources, &walk, &person); r != 0; r = resource_walk_next(&walk, &person)) {
    resource_search_text(&person, text);
    list_index.records.push_back(r);
    list_index.texts.push_back(text);
  }
}

// Position of a record in the list, or -1.
long index_of(int record) {
  auto found = std::find(list_index.records.begin(), list_index.records.end(), record);
  return found == list_index.records.end() ? -1 : found - list_index.records.begin();
}

void record_click(const char *, int x, int y, int) {
  click_x = x;
  click_y = y;
}

// Reads a person into the current buffer. 0, or -1.
int make_current(int record) {
  if (record <= RESOURCE_HEAD || resource_read(files->resources, record, &resource_current) != 0) return -1;
  resource_current_record = record;
  return 0;
}

void set_empty() {
  resource_current_record = 0;
  resource_row = 0;
}

// The first person becomes current, or none when the list is empty.
void go_first() {
  ResourceRecord head;
  if (resource_read(files->resources, RESOURCE_HEAD, &head) != 0 || make_current(head.next) != 0) set_empty();
}

void draw_current_row(int current) {
  if (resource_row > 0) draw_resource_row(resource_row, &resource_current, current);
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
void write_back() {
  int failed = files->resources->file && record_file_write_back(files->resources->file) != 0;
  if (files->calendar->file && record_file_write_back(files->calendar->file) != 0) failed = 1;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
}

// One person up (direction -1) or down (+1); at the top or bottom row the
// list scrolls, at either end of the list a beep.
void step(int direction) {
  int to = direction < 0 ? resource_current.previous : resource_current.next;
  ResourceRecord person;
  if (resource_row == 0 || to <= RESOURCE_HEAD || resource_read(files->resources, to, &person) != 0) {
    con_beep();
    return;
  }
  draw_current_row(0);
  resource_current = person;
  resource_current_record = to;
  int edge = direction < 0 ? 1 : RESOURCE_PAGE_ROWS;
  if (resource_row == edge) {
    con_scroll(2, RESOURCE_FIRST_ROW, 79, RESOURCE_FIRST_ROW + RESOURCE_PAGE_ROWS - 1, direction,
               con_getattr());
    int *rows = resource_row_record + 1;
    if (direction < 0)
      memmove(rows + 1, rows, (RESOURCE_PAGE_ROWS - 1) * sizeof(int));
    else
      memmove(rows, rows + 1, (RESOURCE_PAGE_ROWS - 1) * sizeof(int));
    resource_row_record[edge] = to;
  } else {
    resource_row += direction;
  }
  draw_current_row(1);
}

// Moves up to `count` people back (count < 0) or forward along the list.
void move_by(int count) {
  if (resource_row == 0) return;
  ResourceRecord person = resource_current;
  int record = resource_current_record;
  for (int step = 0; step < (count < 0 ? -count : count); ++step) {
    int to = count < 0 ? person.previous : person.next;
    ResourceRecord read;
    if (to <= RESOURCE_HEAD || to == record || resource_read(files->resources, to, &read) != 0) break;
    person = read;
    record = to;
  }
  resource_current = person;
  resource_current_record = record;
  redraw_resource_page(files->resources);
}

void go_end() {
  if (resource_row == 0 || list_index.records.empty()) return;
  if (make_current(list_index.records.back()) != 0) go_first();
  redraw_resource_page(files->resources);
}

void toggle_tag() {
  if (resource_row == 0) return;
  resource_current.flags ^= RESOURCE_TAGGED;
  if (resource_write(files->resources, resource_current_record, &resource_current) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    resource_read(files->resources, resource_current_record, &resource_current);
  }
  draw_current_row(1);
  write_back();
}

void delete_current() {
  if (resource_row == 0) return;
  if (!ask_yes_no(20, 14, "Delete This Entry")) return;
  ResourceRecord gone = resource_current;
  int gone_record = resource_current_record;
  int next = gone.next, previous = gone.previous;  // unlinking clears them
  // A failed release keeps the person (a head already released is given a
  // new chain by worklark-check --repair).
  if (gone.calendar_head == NO_CALENDAR) {
    show_alert(0, 10, NO_CALENDAR_EXISTS);
  } else if (calendar_delete_chain(files->calendar, gone.calendar_head) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    write_back();
    redraw_resource_page(files->resources);
    return;
  }
  if (resource_unlink(files->resources, gone_record, &gone) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    write_back();
    redraw_resource_page(files->resources);
    return;
  }
  // Unlinked but still in use: worklark-check --repair lists the person again.
  if (!record_file_delete(files->resources->file, static_cast<uint16_t>(gone_record))) show_alert(0, 10, DISK_WRITE_ERROR);
  // The next person takes the row; after the last person, the previous one
  // on the row above.
  if (make_current(next) == 0) {
    draw_resource_rows_from(files->resources, resource_row, resource_current_record);
  } else if (make_current(previous) == 0) {
    if (resource_row > 1) {
      --resource_row;
      draw_resource_rows_from(files->resources, resource_row, resource_current_record);
    } else {
      redraw_resource_page(files->resources);
    }
  } else {
    set_empty();
    redraw_resource_page(files->resources);
  }
  rebuild_index();
  write_back();
}

void change_current() {
  if (resource_row == 0) return;
  ResourceEditResult result = resource_change(files);
  if (result == RESOURCE_EDIT_MOVED) redraw_resource_page(files->resources);
  if (result == RESOURCE_EDIT_ROW) draw_current_row(1);
  if (result != RESOURCE_EDIT_NONE) rebuild_index();
  write_back();
}

void add_person() {
  if (resource_add(files) == RESOURCE_EDIT_MOVED) {
    if (resource_row == 0 && resource_current_record == 0) go_first();
    redraw_resource_page(files->resources);
    rebuild_index();
  }
  write_back();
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
bool find_from(size_t from) {
  char key[RESOURCE_SEARCH_SIZE];
  resource_search_key(resource_search, key);
  for (size_t i = from; i < list_index.texts.size(); ++i) {
    if (list_index.texts[i].find(key) == std::string::npos) continue;
    int old_row = resource_row;
    if (make_current(list_index.records[i]) != 0) return false;
    if (old_row == 0) resource_row = 1;
    redraw_resource_page(files->resources);
    return true;
  }
  return false;
}

void find_person() {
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
  if (!find_from(0)) {
    show_alert(0, 10, "No Match Found");
    return;
  }
  flash_message(0, 10, "F5 Repeats Search");
}

void repeat_find() {
  char trimmed[RESOURCE_SEARCH_SIZE];
  resource_search_key(resource_search, trimmed);
  if (trimmed[0] == '\0') {
    show_alert(0, 10, "No Search String");
    return;
  }
  long at = index_of(resource_current_record);
  if (resource_row == 0 || at < 0 || !find_from(static_cast<size_t>(at) + 1)) show_alert(0, 10, "No Match Found");
}

// A click on the list rows: that person becomes current; the first five
// columns toggle the tag; a click on the current row acts as Enter.
void take_click() {
  int x = click_x, y = click_y;
  click_x = click_y = 0;
  if (y < 1 || y > RESOURCE_PAGE_ROWS || resource_row_record[y] == 0) {
    con_beep();
    return;
  }
  if (y != resource_row) {
    ResourceRecord person;
    if (resource_read(files->resources, resource_row_record[y], &person) != 0) {
      con_beep();
      return;
    }
    draw_current_row(0);
    resource_current = person;
    resource_current_record = resource_row_record[y];
    resource_row = y;
    draw_current_row(1);
    if (x <= TAG_CLICK_COLUMNS) toggle_tag();
    return;
  }
  if (x <= TAG_CLICK_COLUMNS)
    toggle_tag();
  else
    change_current();
}

// Alt-keys that leave the browser for a menu of the bar.
bool is_menu_key(int key) {
  return key == KEY_ALT_T || key == KEY_ALT_P || key == KEY_ALT_R || key == KEY_ALT_S ||
         key == KEY_ALT_I || key == KEY_ALT_Q;
}

// One key; false when the browser ends. A click recorded on the list rows
// (by the zone, inside the key reader) is taken first.
bool act_on(int key) {
  if (click_y != 0) take_click();
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  switch (key) {
  case KEY_UP: step(-1); break;
  case KEY_DOWN: step(1); break;
  case KEY_PGUP: move_by(-PAGE_STEP); break;
  case KEY_PGDN: move_by(PAGE_STEP); break;
  case KEY_HOME:
    if (resource_row != 0) {
      go_first();
      redraw_resource_page(files->resources);
    }
    break;
  case KEY_END: go_end(); break;
  case KEY_ENTER: change_current(); break;
  case KEY_INS:
  case '+': add_person(); break;
  case KEY_DEL:
  case '-': delete_current(); break;
  case 'T': toggle_tag(); break;
  case KEY_CTRL_F5: find_person(); break;
  case KEY_F5: repeat_find(); break;
  case KEY_F10:
    if (resource_row != 0) {
      resource_calendar(files->calendar, &resource_current);
      write_back();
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

void resource_browse(const PeopleFiles *people) {
  files = people;
  const char *saved_help_id = current_help_id;
  current_help_id = "RESSCR";
  set_key_help(KEY_HELP_RESOURCES);
  if (open_window(1, 6, 80, 24, 1, 1) != 0) {
    current_help_id = saved_help_id;
    set_key_help(KEY_HELP_MENU);
    return;
  }
  inset_window(0, 3);
  set_cursor_shape(CURSOR_HIDDEN);
  draw_heads();
  click_x = click_y = 0;
  add_window_zone(0, 0, 79, RESOURCE_PAGE_ROWS - 1, record_click, "", 0);
  go_first();
  rebuild_index();
  resource_row = resource_current_record ? 1 : 0;
  draw_resource_rows_from(files->resources, 1, resource_current_record);
  dial_prefix_first = 1;
  for (;;) {
    // F8 dials the current person's phone; with an empty list, nothing.
    dial_number_source = resource_row != 0 ? resource_current.phone : nullptr;
    if (shutdown_requested || !act_on(read_key())) break;
  }
  dial_number_source = nullptr;
  dial_prefix_first = 0;
  close_window();
  list_index = ListIndex();
  current_help_id = saved_help_id;
  set_key_help(KEY_HELP_MENU);
}
