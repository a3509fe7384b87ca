// The standard message windows: alerts and notices that wait for a key,
// timed and progress messages, and the yes/no question.
#include "ui/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

const char DISK_WRITE_ERROR[] = "Disk Write Error - Changes Not Saved";
const char SETTINGS_NOT_SAVED[] = "Disk Write Error - Settings Not Saved";

constexpr int NOTICE_BUFFER = 84;
constexpr long FLASH_MS = 2300;
constexpr long ANSWER_PAUSE_MS = 500;

// Writes a text at a position relative to the current text area, straight
// into the video buffer and cut at the area's right edge (so a short window
// never wraps or scrolls), and leaves the cursor after it.
static void area_text(int x, int y, const char *text) {
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  int row = top + y - 1;
  int column = left + x - 1;
  for (; *text && column <= right; text++, column++)
    if (row <= bottom) put_cell((unsigned char)*text, row, column);
  if (column <= right) con_gotoxy(column - left + 1, y);
}

// After a message window closes: a caller drawing on the whole screen gets
// its drawing area back, and the attribute it had.
static void message_closed(int attribute) {
  if (screen_drawing) begin_screen_draw();
  con_textattr(attribute);
}

// The message when not even its window can be opened (no memory is left for
// one): shown on the screen's last row, which is saved on the stack and put
// back after the key, so the full screen stays the console's alone.
static void message_line(const char *text, int status) {
  uint16_t saved[SCREEN_COLUMNS];
  con_gettext(1, SCREEN_ROWS, SCREEN_COLUMNS, SCREEN_ROWS, saved);
  char line[SCREEN_COLUMNS + 1];
  int n = snprintf(line, sizeof line, " Window Error #%d: %s - Hit Any Key", status, text);
  if (n < 0) n = 0;
  if (n > SCREEN_COLUMNS) n = SCREEN_COLUMNS;
  memset(line + n, ' ', (size_t)(SCREEN_COLUMNS - n));
  unsigned char attribute = color_mode ? 0x4F : 0x70;
  for (int i = 0; i < SCREEN_COLUMNS; i++) con_put_cell(i + 1, SCREEN_ROWS, (unsigned char)line[i], attribute);
  int saved_in_help = in_help;
  in_help = 1;
  read_key();
  in_help = saved_in_help;
  con_puttext(1, SCREEN_ROWS, SCREEN_COLUMNS, SCREEN_ROWS, saved);
}

void message_box(int x, int y, const char *text, int scheme, const char *title) {
  if (!text) text = "";
  if (!title) title = "";
  int attribute = con_getattr();
  int n = (int)strlen(text);
  if (x == 0) x = 40 - (n + 6) / 2;
  int status = open_popup(x, y, x + n + 5, y + 4, scheme, 1);
  if (status != 0) {
    message_line(text, status);
    return;
  }
  set_window_title(title);
  set_cursor_shape(CURSOR_HIDDEN);
  area_text(3, 2, text);
  set_window_footer("Hit Any Key", 1);
  // Any key or click ends the wait; F1 and F8 are not acted on here.
  int saved_in_help = in_help;
  in_help = 1;
  read_key();
  in_help = saved_in_help;
  close_window();
  message_closed(attribute);
}

void show_alert(int x, int y, const char *text) { message_box(x, y, text, 4, "Alert"); }

// "Title~Message" shows Title in the border; the caller's text is not touched.
void show_notice(int x, int y, const char *text) {
  if (!text) text = "";
  const char *tilde = strchr(text, '~');
  if (!tilde) {
    message_box(x, y, text, 2, "Notice");
    return;
  }
  char title[SCREEN_COLUMNS + 1];
  size_t length = (size_t)(tilde - text);
  if (length > sizeof title - 1) length = sizeof title - 1;
  memcpy(title, text, length);
  title[length] = 0;
  message_box(x, y, tilde + 1, 2, title);
}

void show_notice_f(const char *format, ...) {
  char buffer[NOTICE_BUFFER];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  show_notice(0, 10, buffer);
}

// The one-line window of timed and progress messages. 0 when it is open.
static int open_line_window(int x, int y, const char *text) {
  int n = (int)strlen(text);
  if (x == 0) x = 40 - (n + 4) / 2;
  if (open_popup(x, y, x + n + 3, y + 2, 2, 1) != 0) return -1;
  set_cursor_shape(CURSOR_HIDDEN);
  area_text(2, 1, text);
  return 0;
}

void flash_message(int x, int y, const char *text) {
  int attribute = con_getattr();
  if (open_line_window(x, y, text) != 0) return;
  console_present();
  if (!shutdown_requested) clock_delay_ms(FLASH_MS);
  close_window();
  message_closed(attribute);
}

void open_message(int x, int y, const char *text) {
  if (open_line_window(x, y, text) == 0) console_present();
}

// Reads keys until Y or N (Esc counts as N); every other key and every mouse
// event is ignored. A stop signal makes read_key return Esc.
static int read_yes_no() {
  for (;;) {
    int key = read_key();
    key = upper_ascii(key);
    if (key == KEY_ESC) key = 'N';
    if (key == 'Y' || key == 'N') return key;
  }
}

static int ask_with_buttons(int x, int y, const char *question) {
  int n = (int)strlen(question);
  int w = n + 11;
  if (w % 2) w++;
  int h = w / 2;
  if (x == 0) x = 40 - h;
  if (open_popup(x, y, x + w, y + 5, 2, 1) != 0) return -1;
  set_cursor_shape(CURSOR_HIDDEN);
  area_text(2, 2, question);
  area_text(2 + n, 2, " (y/n) ? ");
  int button = color_mode ? 0x1E : 0x70;
  int chosen = color_mode ? 0x4E : 0x0F;
  int attribute = con_getattr();
  con_textattr(button);
  area_text(h - 5, 4, " YES ");
  area_text(h + 3, 4, " NO  ");
  con_textattr(attribute);
  add_window_zone(h - 6, 3, h - 3, 3, nullptr, "", 'Y');
  add_window_zone(h + 2, 3, h + 6, 3, nullptr, "", 'N');
  double_beep();
  int answer = read_yes_no();
  con_textattr(chosen);
  if (answer == 'Y')
    area_text(h - 5, 4, " YES ");
  else
    area_text(h + 3, 4, " NO  ");
  return answer;
}

static int ask_by_keyboard(int x, int y, const char *question) {
  int n = (int)strlen(question);
  int w = n + 13;
  if (x == 0) x = 40 - w / 2;
  if (open_popup(x, y, x + w, y + 2, 2, 1) != 0) return -1;
  set_cursor_shape(CURSOR_NORMAL);
  area_text(1, 1, question);
  area_text(1 + n, 1, " (y/n) ? ");
  double_beep();
  int answer = read_yes_no();
  char echo[2] = {(char)answer, 0};
  area_text(n + 10, 1, echo);
  return answer;
}

int ask_yes_no(int x, int y, const char *question) {
  int attribute = con_getattr();
  int answer = mouse_present ? ask_with_buttons(x, y, question)
                             : ask_by_keyboard(x, y, question);
  if (answer < 0) {
    con_textattr(attribute);
    return 0;
  }
  console_present();
  if (!shutdown_requested) clock_delay_ms(ANSWER_PAUSE_MS);
  close_window();
  message_closed(attribute);
  return answer == 'Y';
}
