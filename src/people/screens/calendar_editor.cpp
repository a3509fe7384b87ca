// The month editor: a 57 x 24 window with its own frame, a grid of seven
// day columns and six week rows, and a cursor on one day. Edits live in the
// year buffer (calendar_year) until the user saves them on leaving the year.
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
  int head;
  const char *title;
  int cursor_day;  // 1-based day of the month
  int unsaved;     // the year buffer differs from its record
  int click_x, click_y;
};
Editor editor;

enum Leave { LEAVE_QUIT, LEAVE_PREVIOUS, LEAVE_NEXT, LEAVE_CREATE };

int month_length() {
  int m = calendar_month;
  return MONTH_DAYS[m] + (m == 1 && is_leap_year(calendar_year.year) ? 1 : 0);
}

int first_weekday() { return calendar_weekday(calendar_year.year, calendar_month + 1, 1); }

unsigned char *day_byte(int day) {
  return calendar_day_bytes(&calendar_year) + calendar_day_index(calendar_month + 1, day);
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

int cell_slot(int day) { return first_weekday() + day - 1; }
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

void draw_day(int day) {
  int slot = cell_slot(day);
  int position = cell_position(slot), row = cell_row(slot);
  char text[16];
  snprintf(text, sizeof text, "     %2d", day);
  put_at(position, row, text, scheme_attr(3));
  int value = *day_byte(day);
  int cursor = day == editor.cursor_day;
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

void draw_month() {
  char text[32];
  snprintf(text, sizeof text, "%02d", calendar_year.year / 100);
  put_at(2, 2, text, scheme_attr(2));
  snprintf(text, sizeof text, "%02d", calendar_year.year % 100);
  put_at(55, 2, text, scheme_attr(2));
  put_at(4, 2, "                                                   ", scheme_attr(2));
  const char *name = MONTH_NAMES[calendar_month];
  int length = static_cast<int>(strlen(name));
  for (int i = 0; i < length; ++i) {
    text[2 * i] = name[i];
    text[2 * i + 1] = ' ';
  }
  text[2 * length] = '\0';
  put_at(28 - length, 2, text, scheme_attr(2));
  put_at(2, 3, editor.title, scheme_attr(3));
  int days = month_length();
  int first = first_weekday();
  for (int slot = 0; slot < GRID_COLUMNS * GRID_ROWS; ++slot) {
    int day = slot - first + 1;
    if (day >= 1 && day <= days)
      draw_day(day);
    else
      draw_shade(slot);
  }
}

void show_month() {
  editor.cursor_day = 1;
  draw_month();
}

void set_day(int value) {
  *day_byte(editor.cursor_day) = static_cast<unsigned char>(value);
  editor.unsaved = 1;
  draw_day(editor.cursor_day);
}

// Moves the cursor by whole cells; it stays inside the grid and on days.
void move_cursor(int columns, int rows) {
  int slot = cell_slot(editor.cursor_day);
  int column = slot % GRID_COLUMNS + columns, row = slot / GRID_COLUMNS + rows;
  if (column < 0 || column >= GRID_COLUMNS || row < 0 || row >= GRID_ROWS) return;
  int day = row * GRID_COLUMNS + column - first_weekday() + 1;
  if (day < 1 || day > month_length()) return;
  int old = editor.cursor_day;
  editor.cursor_day = day;
  draw_day(old);
  draw_day(day);
}

bool is_arrow(int key) { return key == KEY_LEFT || key == KEY_RIGHT || key == KEY_UP || key == KEY_DOWN; }

void arrow_move(int key) {
  if (key == KEY_LEFT) move_cursor(-1, 0);
  if (key == KEY_RIGHT) move_cursor(1, 0);
  if (key == KEY_UP) move_cursor(0, -1);
  if (key == KEY_DOWN) move_cursor(0, 1);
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

void show_input(const char *text) {
  int slot = cell_slot(editor.cursor_day);
  char shown[8];
  snprintf(shown, sizeof shown, "%-5s", text);
  int position = cell_position(slot) + 1, row = cell_row(slot) + 1;
  put_at(position, row, shown, scheme_attr(4));
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  con_gotoxy(WINDOW_LEFT + position - 1 + static_cast<int>(strlen(text)), WINDOW_TOP + row - 1);
}

// Hours entry for the cursor day, starting with `first` (0 for an empty
// input). Returns the key that ended it (Enter or an arrow).
int enter_hours(int first) {
  char text[MAX_INPUT + 1] = "";
  if (first) text[0] = static_cast<char>(first), text[1] = '\0';
  set_cursor_shape(CURSOR_NORMAL);
  for (;;) {
    show_input(text);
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
      set_day(value);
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
  draw_day(editor.cursor_day);
  return KEY_ESC;
}

void record_click(const char *, int x, int y, int) {
  editor.click_x = x;
  editor.click_y = y;
}

// A click on the grid: the cell under it, or a beep on a cell without a day.
// True when the click acts as Enter.
bool take_click() {
  int x = editor.click_x, y = editor.click_y;
  editor.click_x = editor.click_y = 0;
  int column = x >= 57 ? 6 : (x - 1) / 8;
  int row = (y - 6) / 3;
  if (row > GRID_ROWS - 1) row = GRID_ROWS - 1;
  if (row < 0 || column < 0) return false;
  int day = row * GRID_COLUMNS + column - first_weekday() + 1;
  if (day < 1 || day > month_length()) {
    con_beep();
    return false;
  }
  if (day == editor.cursor_day) return true;
  int old = editor.cursor_day;
  editor.cursor_day = day;
  draw_day(old);
  draw_day(day);
  return false;
}

void go_to_month() {
  open_select_menu(GOTO_MENU, 36, 4, calendar_month + 1, "");
  set_window_title("GoTo");
  int chosen = run_select_menu();
  close_select_menu();
  if (chosen >= 1 && chosen <= 12 && chosen - 1 != calendar_month) {
    calendar_month = chosen - 1;
    show_month();
  }
}

// The month view's key loop; returns why it was left.
Leave run_month() {
  for (;;) {
    int key = read_key();
    if (shutdown_requested) return LEAVE_QUIT;
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    // A click recorded by the grid's zone is taken before the key that
    // came with it (the zone's own event code is no key).
    if (editor.click_y != 0) {
      bool enter = take_click();
      if (key == MOUSE_WINDOW_ZONE) key = enter ? KEY_ENTER : 0;
      else if (enter) push_key(key), key = KEY_ENTER;
    }
    if (key == 0 || key == MOUSE_WINDOW_ZONE) continue;
    if (is_arrow(key)) {
      arrow_move(key);
      continue;
    }
    if ((key >= '0' && key <= '9') || key == '.' || key == KEY_ENTER) {
      int ended = enter_hours(key == KEY_ENTER ? 0 : key);
      if (is_arrow(ended)) arrow_move(ended);
      continue;
    }
    bool labelled = false;
    for (const DayLabel &label : DAY_LABELS)
      if (label.key == key) {
        labelled = true;
        // The weekend mark belongs to the Saturday and Sunday columns only.
        int column = cell_slot(editor.cursor_day) % GRID_COLUMNS;
        if (label.value != DAY_WEEKEND || column >= 5) set_day(label.value);
      }
    if (labelled) continue;
    switch (key) {
    case KEY_PGUP:
      if (calendar_month > 0) --calendar_month, show_month();
      break;
    case KEY_PGDN:
      if (calendar_month < 11) ++calendar_month, show_month();
      break;
    case 'G': go_to_month(); break;
    case KEY_CTRL_PGUP:
      if (calendar_year.previous == -1)
        show_alert(0, 10, "No Previous Years Available");
      else
        return LEAVE_PREVIOUS;
      break;
    case KEY_CTRL_PGDN:
      if (calendar_year.next != 0) return LEAVE_NEXT;
      if (ask_yes_no(0, 10, "No Next Year Exists, Create It")) return LEAVE_CREATE;
      break;
    case KEY_ESC: return LEAVE_QUIT;
    default: break;
    }
  }
}

// Writes the year buffer to its record and on to the disk. 0, or -1 (shown).
int save_year() {
  int failed =
      record_file_write(calendar_file, static_cast<uint16_t>(calendar_year_record), &calendar_year, KEEP_FLAG) < 0 ||
      record_file_write_back(calendar_file) != 0;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
  return failed ? -1 : 0;
}

int load_year(int record) {
  CalendarYear year;
  if (calendar_read_year(record, &year) != 0) {
    show_alert(0, 10, "Cannot Read Calendar - File Damaged Or Disk Error");
    return -1;
  }
  calendar_year = year;
  calendar_year_record = record;
  editor.unsaved = 0;
  return 0;
}

// The days of the year after the held one: the company's come from the
// weekend question, a person's from the company's same year (8.0 hours on
// every day, with a warning, when the company has none). 0, or -1 when the
// question got no answer.
int new_year_days(CalendarYear *year, int full_year) {
  if (editor.head == COMPANY_HEAD) {
    int open_on_weekends = calendar_ask_weekends();
    if (open_on_weekends < 0) return -1;
    new_company_year(year, full_year, open_on_weekends);
    return 0;
  }
  year->marker = 1;
  year->year = static_cast<uint16_t>(full_year);
  CalendarYear company;
  if (calendar_find_year(COMPANY_HEAD, full_year, &company) >= 0) {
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
int create_next_year() {
  CalendarYear fresh;
  memset(&fresh, 0, sizeof fresh);
  if (new_year_days(&fresh, calendar_year.year + 1) != 0) return -1;
  CalendarYear held;
  if (calendar_read_year(calendar_year_record, &held) != 0) return load_year(calendar_year_record);
  int record = record_file_allocate(calendar_file);
  if (record > MAX_LINKED_RECORD) record_file_delete(calendar_file, static_cast<uint16_t>(record));
  if (record <= 0 || record > MAX_LINKED_RECORD) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return -1;
  }
  fresh.previous = static_cast<int16_t>(calendar_year_record);
  fresh.next = 0;
  held.next = static_cast<int16_t>(record);
  int failed =
      record_file_write(calendar_file, static_cast<uint16_t>(record), &fresh, RECORD_IN_USE) < 0 ||
      record_file_write(calendar_file, static_cast<uint16_t>(calendar_year_record), &held, KEEP_FLAG) < 0 ||
      record_file_write_back(calendar_file) != 0;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
  calendar_year = fresh;
  calendar_year_record = record;
  editor.unsaved = 0;
  return 0;
}

}  // namespace

void calendar_edit(int head, const char *title) {
  if (head == NO_CALENDAR) {
    show_alert(0, 10, NO_CALENDAR_EXISTS);
    return;
  }
  editor = Editor{head, title ? title : "", 1, 0, 0, 0};
  if (load_year(head) != 0) return;
  const char *saved_help_id = current_help_id;
  int saved_key_help = key_help_mode;
  int saved_scheme = current_scheme;
  current_help_id = "CAL_HELP";
  set_key_help(KEY_HELP_CALENDAR);
  set_color_scheme(3);
  if (open_window(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, WINDOW_BOTTOM, 3, 1) != 0) {
    set_color_scheme(saved_scheme);
    set_key_help(saved_key_help);
    current_help_id = saved_help_id;
    return;
  }
  set_cursor_shape(CURSOR_HIDDEN);
  add_window_zone(0, 5, 56, 23, record_click, "", GRID_ZONE_KEY);
  draw_frame_lines();
  calendar_month = 0;
  show_month();
  for (;;) {
    Leave leave = run_month();
    if (editor.unsaved && !shutdown_requested && ask_yes_no(0, 10, "Save Current Changes")) save_year();
    if (leave == LEAVE_QUIT) break;
    int month = calendar_month;
    if (leave == LEAVE_PREVIOUS) load_year(static_cast<uint16_t>(calendar_year.previous));
    if (leave == LEAVE_NEXT) load_year(static_cast<uint16_t>(calendar_year.next));
    if (leave == LEAVE_CREATE) create_next_year();
    // A year that could not be read leaves the held one (its edits kept).
    calendar_month = month;
    show_month();
  }
  close_window();
  set_color_scheme(saved_scheme);
  set_key_help(saved_key_help);
  current_help_id = saved_help_id;
}
