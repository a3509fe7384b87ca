// The month editor: a 57 x 24 window with its own frame, a grid of seven
// day columns and six week rows, and a cursor on one day. Edits live in the
// editor's year buffer until the user saves them on leaving the year.
#include "people/screens/calendar_editor.h"

#include <cstdio>
#include <cstring>

#include "people/calendar.h"
#include "people/screens/calendar_questions.h"
#include "people/screens/people_messages.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/select_menu.h"
#include "ui/windows.h"

namespace {

constexpr int WINDOW_LEFT = 12, WINDOW_TOP = 1, WINDOW_RIGHT = 68, WINDOW_BOTTOM = 24;
constexpr int GRID_COLUMNS = 7, GRID_ROWS = 6, CELL_WIDTH = 7;
constexpr int SHADE = 177;
constexpr int GRID_ZONE_KEY = 97;  // the grid's zone key, ignored as a key
constexpr int MAX_INPUT = 5;

const char *const MONTH_NAMES[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                     "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char GOTO_MENU[] =
    " ~Jan ^mx| ~Feb ^mx| ~Mar ^mx| ~Apr ^mx| Ma~y ^mx| J~un ^mx| Ju~l ^mx| Au~g ^mx| ~Sep ^mx| ~Oct ^mx|"
    " ~Nov ^mx| ~Dec ^mx";

// The label of a non-working day value, in and outside the cursor cell.
struct DayLabel {
  int value;
  const char *cursor, *plain;
  int key;  // the key that sets it
};
const DayLabel DAY_LABELS[] = {
    {DAY_HOLIDAY, "[HLDAY]", " HLDAY ", 'H'}, {DAY_VACATION, "[ VAC.]", "  VAC. ", 'V'},
    {DAY_TRAINING, "[TRAIN]", " TRAIN ", 'R'}, {DAY_TRIP, "[TRIP ]", " TRIP  ", 'T'},
    {DAY_OTHER, "[OTHER]", " OTHER ", 'O'},    {DAY_WEEKEND, "[WKEND]", " WKEND ", 'W'},
};

// The editor's working state for one run.
struct Editor {
  CalendarFile *calendar;
  int head;
  const char *title;
  CalendarYear year;  // the year being edited
  int year_record;    // its record number
  int month;          // the month shown, 0..11
  int cursor_day;     // 1-based day of the month
  int unsaved;        // the year buffer differs from its record
  int click_x, click_y;
};

enum Leave { LEAVE_QUIT, LEAVE_PREVIOUS, LEAVE_NEXT, LEAVE_CREATE };

int month_length(Editor *e) {
  int m = e->month;
  return MONTH_DAYS[m] + (m == 1 && is_leap_year(e->year.year) ? 1 : 0);
}

int first_weekday(Editor *e) { return calendar_weekday(e->year.year, e->month + 1, 1); }

unsigned char *day_byte(Editor *e, int day) {
  return calendar_day_bytes(&e->year) + calendar_day_index(e->month + 1, day);
}

// Window-relative position to screen cell.
void put_at(int position, int row, const char *text, int attribute) {
  for (int i = 0; text[i]; ++i)
    con_put_cell(WINDOW_LEFT + position - 1 + i, WINDOW_TOP + row - 1, static_cast<unsigned char>(text[i]),
                 static_cast<unsigned char>(attribute));
}

void put_char_at(int position, int row, int character, int attribute) {
  con_put_cell(WINDOW_LEFT + position - 1, WINDOW_TOP + row - 1, static_cast<unsigned char>(character),
               static_cast<unsigned char>(attribute));
}

// One line of the frame: left corner, fill, the joint between cells, right.
void frame_line(int row, int left, int fill, int joint, int right) {
  int attribute = scheme_attr(1);
  put_char_at(1, row, left, attribute);
  for (int p = 2; p < 57; ++p) put_char_at(p, row, (p - 1) % 8 == 0 ? joint : fill, attribute);
  put_char_at(57, row, right, attribute);
}

void draw_frame_lines() {
  frame_line(1, 218, 196, 196, 191);
  frame_line(2, 179, ' ', ' ', 179);
  frame_line(3, 179, ' ', ' ', 179);
  frame_line(4, 195, 196, 194, 180);
  frame_line(5, 179, ' ', 179, 179);
  frame_line(6, 198, 205, 216, 181);
  for (int r = 0; r < GRID_ROWS; ++r) {
    frame_line(r * 3 + 7, 179, ' ', 179, 179);
    frame_line(r * 3 + 8, 179, ' ', 179, 179);
    if (r < GRID_ROWS - 1) frame_line(r * 3 + 9, 195, 196, 197, 180);
  }
  frame_line(24, 192, 196, 193, 217);
  static const char *const DAY_NAMES[GRID_COLUMNS] = {"Mon", "Tue", "Wed", "Thr", "Fri", "Sat", "Sun"};
  for (int c = 0; c < GRID_COLUMNS; ++c) put_at(c * 8 + 4, 5, DAY_NAMES[c], scheme_attr(3));
}

int cell_slot(Editor *e, int day) { return first_weekday(e) + day - 1; }
int cell_position(int slot) { return (slot % GRID_COLUMNS) * 8 + 2; }
int cell_row(int slot) { return (slot / GRID_COLUMNS) * 3 + 7; }

// The value line of a day as shown in or outside the cursor cell.
void value_label(int value, int cursor, char *out) {
  for (const DayLabel &label : DAY_LABELS)
    if (label.value == value) {
      strcpy(out, cursor ? label.cursor : label.plain);
      return;
    }
  if (value > DAY_MAX_TENTHS) value = 0;  // a damaged byte shows as no hours
  snprintf(out, 8, cursor ? "[%4.1f ]" : " %4.1f  ", value / DAY_HOURS_FACTOR);
}

void draw_day(Editor *e, int day) {
  int slot = cell_slot(e, day);
  int position = cell_position(slot), row = cell_row(slot);
  char text[16];
  snprintf(text, sizeof text, "     %2d", day);
  put_at(position, row, text, scheme_attr(3));
  int value = *day_byte(e, day);
  int cursor = day == e->cursor_day;
  value_label(value, cursor, text);
  int attribute = cursor ? scheme_attr(4) : scheme_attr(5);
  // Non-working labels outside the cursor cell are magenta in colour.
  if (!cursor && value > DAY_MAX_TENTHS && color_mode) attribute = (attribute & 0xF0) | 5;
  put_at(position, row + 1, text, attribute);
}

void draw_shade(int slot) {
  char shade[CELL_WIDTH + 1];
  memset(shade, SHADE, CELL_WIDTH);
  shade[CELL_WIDTH] = '\0';
  put_at(cell_position(slot), cell_row(slot), shade, scheme_attr(5));
  put_at(cell_position(slot), cell_row(slot) + 1, shade, scheme_attr(5));
}

void draw_month(Editor *e) {
  char text[32];
  snprintf(text, sizeof text, "%02d", e->year.year / 100);
  put_at(2, 2, text, scheme_attr(2));
  snprintf(text, sizeof text, "%02d", e->year.year % 100);
  put_at(55, 2, text, scheme_attr(2));
  put_at(4, 2, "                                                   ", scheme_attr(2));
  const char *name = MONTH_NAMES[e->month];
  int length = static_cast<int>(strlen(name));
  for (int i = 0; i < length; ++i) {
    text[2 * i] = name[i];
    text[2 * i + 1] = ' ';
  }
  text[2 * length] = '\0';
  put_at(28 - length, 2, text, scheme_attr(2));
  put_at(2, 3, e->title, scheme_attr(3));
  int days = month_length(e);
  int first = first_weekday(e);
  for (int slot = 0; slot < GRID_COLUMNS * GRID_ROWS; ++slot) {
    int day = slot - first + 1;
    if (day >= 1 && day <= days)
      draw_day(e, day);
    else
      draw_shade(slot);
  }
}

void show_month(Editor *e) {
  e->cursor_day = 1;
  draw_month(e);
}

void set_day(Editor *e, int value) {
  *day_byte(e, e->cursor_day) = static_cast<unsigned char>(value);
  e->unsaved = 1;
  draw_day(e, e->cursor_day);
}

// Moves the cursor by whole cells; it stays inside the grid and on days.
void move_cursor(Editor *e, int columns, int rows) {
  int slot = cell_slot(e, e->cursor_day);
  int column = slot % GRID_COLUMNS + columns, row = slot / GRID_COLUMNS + rows;
  if (column < 0 || column >= GRID_COLUMNS || row < 0 || row >= GRID_ROWS) return;
  int day = row * GRID_COLUMNS + column - first_weekday(e) + 1;
  if (day < 1 || day > month_length(e)) return;
  int old = e->cursor_day;
  e->cursor_day = day;
  draw_day(e, old);
  draw_day(e, day);
}

bool is_arrow(int key) { return key == KEY_LEFT || key == KEY_RIGHT || key == KEY_UP || key == KEY_DOWN; }

void arrow_move(Editor *e, int key) {
  if (key == KEY_LEFT) move_cursor(e, -1, 0);
  if (key == KEY_RIGHT) move_cursor(e, 1, 0);
  if (key == KEY_UP) move_cursor(e, 0, -1);
  if (key == KEY_DOWN) move_cursor(e, 0, 1);
}

// Hours as typed: digits, at most one ".", at most one digit after it, up to
// five characters. Tenths of the hours, or -1 when the text is no number or
// more than 24.0.
int hours_input_tenths(const char *text) {
  int whole = 0, tenths = 0, digits = 0;
  const char *c = text;
  for (; *c >= '0' && *c <= '9'; ++c, ++digits) whole = whole * 10 + (*c - '0');
  if (*c == '.') {
    ++c;
    if (*c >= '0' && *c <= '9') {
      tenths = *c - '0';
      ++c;
      ++digits;
    }
  }
  if (*c != '\0' || digits == 0) return -1;
  int value = whole * 10 + tenths;
  return value > DAY_MAX_TENTHS ? -1 : value;
}

// Whether a character may join the input as it stands.
int hours_input_accepts(const char *text, int c) {
  if (c != '.' && !(c >= '0' && c <= '9')) return 0;
  const char *dot = strchr(text, '.');
  if (c == '.') return dot == nullptr;
  return dot == nullptr || dot[1] == '\0';
}

void show_input(Editor *e, const char *text) {
  int slot = cell_slot(e, e->cursor_day);
  char shown[8];
  snprintf(shown, sizeof shown, "%-5s", text);
  int position = cell_position(slot) + 1, row = cell_row(slot) + 1;
  put_at(position, row, shown, scheme_attr(4));
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  con_gotoxy(WINDOW_LEFT + position - 1 + static_cast<int>(strlen(text)), WINDOW_TOP + row - 1);
}

// Hours entry for the cursor day, starting with `first` (0 for an empty
// input). Returns the key that ended it (Enter or an arrow).
int enter_hours(Editor *e, int first) {
  char text[MAX_INPUT + 1] = "";
  if (first) text[0] = static_cast<char>(first), text[1] = '\0';
  set_cursor_shape(CURSOR_NORMAL);
  for (;;) {
    show_input(e, text);
    int key = read_key();
    if (shutdown_requested) break;
    size_t length = strlen(text);
    if (key == KEY_ENTER || is_arrow(key)) {
      int value = hours_input_tenths(text);
      if (value < 0) {
        con_beep();
        text[0] = '\0';
        continue;
      }
      set_cursor_shape(CURSOR_HIDDEN);
      set_day(e, value);
      return key;
    }
    if (key == KEY_BACKSPACE) {
      if (length > 0) text[length - 1] = '\0';
      continue;
    }
    // A further character replaces the fifth.
    if (length >= MAX_INPUT) length = MAX_INPUT - 1;
    char kept[MAX_INPUT + 1];
    memcpy(kept, text, length);
    kept[length] = '\0';
    if (key > 255 || !hours_input_accepts(kept, key)) {
      con_beep();
      continue;
    }
    text[length] = static_cast<char>(key);
    text[length + 1] = '\0';
  }
  set_cursor_shape(CURSOR_HIDDEN);
  draw_day(e, e->cursor_day);
  return KEY_ESC;
}

// The grid's click zone; its context is the editor.
void record_click(void *context, const char *, int x, int y, int) {
  Editor *e = static_cast<Editor *>(context);
  e->click_x = x;
  e->click_y = y;
}

// A click on the grid: the cell under it, or a beep on a cell without a day.
// True when the click acts as Enter.
bool take_click(Editor *e) {
  int x = e->click_x, y = e->click_y;
  e->click_x = e->click_y = 0;
  int column = x >= 57 ? 6 : (x - 1) / 8;
  int row = (y - 6) / 3;
  if (row > GRID_ROWS - 1) row = GRID_ROWS - 1;
  if (row < 0 || column < 0) return false;
  int day = row * GRID_COLUMNS + column - first_weekday(e) + 1;
  if (day < 1 || day > month_length(e)) {
    con_beep();
    return false;
  }
  if (day == e->cursor_day) return true;
  int old = e->cursor_day;
  e->cursor_day = day;
  draw_day(e, old);
  draw_day(e, day);
  return false;
}

void go_to_month(Editor *e) {
  open_select_menu(GOTO_MENU, 36, 4, e->month + 1, "");
  set_window_title("GoTo");
  int chosen = run_select_menu();
  close_select_menu();
  if (chosen >= 1 && chosen <= 12 && chosen - 1 != e->month) {
    e->month = chosen - 1;
    show_month(e);
  }
}

// The month view's key loop; returns why it was left.
Leave run_month(Editor *e) {
  for (;;) {
    int key = read_key();
    if (shutdown_requested) return LEAVE_QUIT;
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    // A click recorded by the grid's zone is taken before the key that
    // came with it (the zone's own event code is no key).
    if (e->click_y != 0) {
      bool enter = take_click(e);
      if (key == MOUSE_WINDOW_ZONE) key = enter ? KEY_ENTER : 0;
      else if (enter) push_key(key), key = KEY_ENTER;
    }
    if (key == 0 || key == MOUSE_WINDOW_ZONE) continue;
    if (is_arrow(key)) {
      arrow_move(e, key);
      continue;
    }
    if ((key >= '0' && key <= '9') || key == '.' || key == KEY_ENTER) {
      int ended = enter_hours(e, key == KEY_ENTER ? 0 : key);
      if (is_arrow(ended)) arrow_move(e, ended);
      continue;
    }
    bool labelled = false;
    for (const DayLabel &label : DAY_LABELS)
      if (label.key == key) {
        labelled = true;
        // The weekend mark belongs to the Saturday and Sunday columns only.
        int column = cell_slot(e, e->cursor_day) % GRID_COLUMNS;
        if (label.value != DAY_WEEKEND || column >= 5) set_day(e, label.value);
      }
    if (labelled) continue;
    switch (key) {
    case KEY_PGUP:
      if (e->month > 0) --e->month, show_month(e);
      break;
    case KEY_PGDN:
      if (e->month < 11) ++e->month, show_month(e);
      break;
    case 'G': go_to_month(e); break;
    case KEY_CTRL_PGUP:
      if (e->year.previous == -1)
        show_alert(0, 10, "No Previous Years Available");
      else
        return LEAVE_PREVIOUS;
      break;
    case KEY_CTRL_PGDN:
      if (e->year.next != 0) return LEAVE_NEXT;
      if (ask_yes_no(0, 10, "No Next Year Exists, Create It")) return LEAVE_CREATE;
      break;
    case KEY_ESC: return LEAVE_QUIT;
    default: break;
    }
  }
}

// Writes the year buffer to its record and on to the disk. 0, or -1 (shown).
int save_year(Editor *e) {
  int failed =
      record_file_write(e->calendar->file, static_cast<uint16_t>(e->year_record), &e->year, KEEP_FLAG) < 0 ||
      record_file_write_back(e->calendar->file) != 0;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
  return failed ? -1 : 0;
}

int load_year(Editor *e, int record) {
  CalendarYear year;
  if (calendar_read_year(e->calendar, record, &year) != 0) {
    show_alert(0, 10, "Cannot Read Calendar - File Damaged Or Disk Error");
    return -1;
  }
  e->year = year;
  e->year_record = record;
  e->unsaved = 0;
  return 0;
}

// The days of the year after the held one: the company's come from the
// weekend question, a person's from the company's same year (8.0 hours on
// every day, with a warning, when the company has none). 0, or -1 when the
// question got no answer.
int new_year_days(Editor *e, CalendarYear *year, int full_year) {
  if (e->head == COMPANY_HEAD) {
    int open_on_weekends = calendar_ask_weekends();
    if (open_on_weekends < 0) return -1;
    new_company_year(year, full_year, open_on_weekends);
    return 0;
  }
  year->marker = 1;
  year->year = static_cast<uint16_t>(full_year);
  CalendarYear company;
  if (calendar_find_year(e->calendar, COMPANY_HEAD, full_year, &company) >= 0) {
    memcpy(calendar_day_bytes(year), calendar_day_bytes(&company), CALENDAR_DAY_BYTES);
  } else {
    show_alert(0, 10, "Warning! No Company Schedule Available for This Year!");
    memset(calendar_day_bytes(year), DAY_DEFAULT, CALENDAR_DAY_BYTES);
  }
  return 0;
}

// Appends the year after the held one to the chain and loads it. The held
// year's link is set on its stored record, so edits the user chose not to
// save are not written with it.
int create_next_year(Editor *e) {
  CalendarYear fresh;
  memset(&fresh, 0, sizeof fresh);
  if (new_year_days(e, &fresh, e->year.year + 1) != 0) return -1;
  CalendarYear held;
  if (calendar_read_year(e->calendar, e->year_record, &held) != 0) return load_year(e, e->year_record);
  int record = record_file_allocate(e->calendar->file);
  if (record > MAX_LINKED_RECORD) record_file_delete(e->calendar->file, static_cast<uint16_t>(record));
  if (record <= 0 || record > MAX_LINKED_RECORD) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return -1;
  }
  fresh.previous = static_cast<int16_t>(e->year_record);
  fresh.next = 0;
  held.next = static_cast<int16_t>(record);
  int failed =
      record_file_write(e->calendar->file, static_cast<uint16_t>(record), &fresh, RECORD_IN_USE) < 0 ||
      record_file_write(e->calendar->file, static_cast<uint16_t>(e->year_record), &held, KEEP_FLAG) < 0 ||
      record_file_write_back(e->calendar->file) != 0;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
  e->year = fresh;
  e->year_record = record;
  e->unsaved = 0;
  return 0;
}

}  // namespace

void calendar_edit(CalendarFile *calendar, int head, const char *title) {
  if (head == NO_CALENDAR) {
    show_alert(0, 10, NO_CALENDAR_EXISTS);
    return;
  }
  Editor editor = {};
  Editor *e = &editor;
  e->calendar = calendar;
  e->head = head;
  e->title = title ? title : "";
  e->cursor_day = 1;
  if (load_year(e, head) != 0) return;
  HelpScope help("CAL_HELP");
  int saved_key_help = key_help_mode;
  int saved_scheme = current_scheme;
  set_key_help(KEY_HELP_CALENDAR);
  set_color_scheme(3);
  if (open_window(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, WINDOW_BOTTOM, 3, 1) != 0) {
    set_color_scheme(saved_scheme);
    set_key_help(saved_key_help);
    return;
  }
  set_cursor_shape(CURSOR_HIDDEN);
  add_window_zone(0, 5, 56, 23, record_click, "", GRID_ZONE_KEY, e);
  draw_frame_lines();
  e->month = 0;
  show_month(e);
  for (;;) {
    Leave leave = run_month(e);
    if (e->unsaved && !shutdown_requested && ask_yes_no(0, 10, "Save Current Changes")) save_year(e);
    if (leave == LEAVE_QUIT) break;
    int month = e->month;
    if (leave == LEAVE_PREVIOUS) load_year(e, static_cast<uint16_t>(e->year.previous));
    if (leave == LEAVE_NEXT) load_year(e, static_cast<uint16_t>(e->year.next));
    if (leave == LEAVE_CREATE) create_next_year(e);
    // A year that could not be read leaves the held one (its edits kept).
    e->month = month;
    show_month(e);
  }
  close_window();
  set_color_scheme(saved_scheme);
  set_key_help(saved_key_help);
}
