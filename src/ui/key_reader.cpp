// The key reader: keyboard and mouse zones merged into one stream of key
// codes, the title-line clock, the F1 and F8 hooks, the tick counter and the
// stop signals. While nothing is pending it shows the screen and sleeps in
// keyboard_wait until input, the next clock second or the end of the tick
// count, so an idle program uses no CPU.
#include "ui/key_reader.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

int pending_key = 0;
const char *current_help_id = nullptr;
const char *(*help_id_provider)() = nullptr;
void (*help_viewer)(const char *help_id) = nullptr;
void (*dial_hook)() = nullptr;
int in_help = 0;
int clock_frozen = 0;
volatile uint16_t tick_countdown = 0;
int shutdown_requested = 0;

constexpr long MS_PER_TICK = 55;  // 18.2 ticks a second
constexpr int LEFT_BUTTON = 1;

static bool timer_hooked = false;
static uint32_t last_tick = 0;

// The clock: the time of day last drawn, and what is known of when the
// seconds of the time of day begin on the monotonic clock, so the reader can
// sleep until the next one. second_start_ms is -1 while unknown; it is
// learned by sampling every 20 ms until a change of second is seen.
static long clock_shown = -1;
static long long second_start_ms = -1;
static long sampled_second = -1;
static long long sampled_ms = 0;
constexpr long LEARN_STEP_MS = 20;

void timer_hook() {
  timer_hooked = true;
  last_tick = clock_ticks();
  tick_countdown = 0;
  clock_shown = -1;
  second_start_ms = -1;
  sampled_second = -1;
}

void timer_unhook() { timer_hooked = false; }

int tick_countdown_now() {
  if (timer_hooked) {
    uint32_t now = clock_ticks();
    uint32_t elapsed = now - last_tick;
    last_tick = now;
    uint16_t count = tick_countdown;
    if (count) tick_countdown = (uint16_t)(elapsed >= count ? 0 : count - elapsed);
  }
  return tick_countdown;
}

void set_tick_countdown(int ticks) {
  tick_countdown_now();
  tick_countdown = (uint16_t)ticks;
}

void push_key(int key) { pending_key = key; }

void repeat_zone_key(void *, const char *, int, int, int key) {
  pending_key = key;
  set_tick_countdown(1);
}

// A stop signal (or an earlier request) ends every key loop: from then on
// read_key returns Esc at once.
static int stop_now() {
  if (!shutdown_requested && stop_signal_received()) shutdown_requested = 1;
  return shutdown_requested;
}

void update_clock() {
  if (clock_frozen) return;
  long now = clock_time_of_day();
  if (now == clock_shown) return;
  clock_shown = now;
  char text[16];
  snprintf(text, sizeof text, "%02ld:%02ld:%02ld", now / 3600 % 24, now / 60 % 60, now % 60);
  int attribute = con_getattr();
  con_textattr(color_mode ? 0x1E : 0x70);
  for (int i = 0; i < 8; i++) put_cell((unsigned char)text[i], 1, 9 + i);
  con_textattr(attribute);
}

static void sample_second() {
  long second = clock_time_of_day();
  long long now = clock_monotonic_ms();
  if (second != sampled_second) {
    if (sampled_second >= 0 && now - sampled_ms <= LEARN_STEP_MS + 5) second_start_ms = now;
    sampled_second = second;
  }
  sampled_ms = now;
}

static long ms_to_next_second() {
  if (second_start_ms < 0) return LEARN_STEP_MS;
  long long into = (clock_monotonic_ms() - second_start_ms) % 1000;
  return (long)(1000 - into + 2);
}

// Sleeps until input, the next second of the clock (unless frozen) or the
// end of the tick count. A wake for the second that finds it unchanged means
// the estimate of where seconds begin went stale: learn it again.
static void wait_for_event() {
  long timeout = -1;
  bool for_second = false;
  if (!clock_frozen) {
    sample_second();
    timeout = ms_to_next_second();
    for_second = second_start_ms >= 0;
  }
  int ticks = mouse_present && timer_hooked ? tick_countdown_now() : 0;
  if (ticks > 0 && (timeout < 0 || ticks * MS_PER_TICK + 1 < timeout)) {
    timeout = ticks * MS_PER_TICK + 1;
    for_second = false;
  }
  console_present();
  long second = sampled_second;
  if (!keyboard_wait(timeout) && for_second && clock_time_of_day() == second)
    second_start_ms = -1;
}

static void zone_hit(MouseZone *zone, int x, int y) {
  mouse_hide();
  if (zone->callback)
    zone->callback(zone->context, zone->label, x, y, zone->key);
  else
    pending_key = zone->key;
}

static MouseZone *find_zone(MouseZone *list, int column, int row, int dx, int dy) {
  for (MouseZone *zone = list; zone; zone = zone->next)
    if (zone->x1 + dx <= column && column <= zone->x2 + dx && zone->y1 + dy <= row &&
        row <= zone->y2 + dy)
      return zone;
  return nullptr;
}

// A left click: the top window's zones (relative to its text area), then the
// menu bar's, then the key-help line's, each newest first.
static int left_click() {
  int column, row;
  mouse_cell(&column, &row);
  if (top_window) {
    int left, top, right, bottom;
    con_get_window(&left, &top, &right, &bottom);
    if (MouseZone *zone = find_zone(top_window->zones, column, row, left, top)) {
      zone_hit(zone, column - left + 1, row - top + 1);
      return MOUSE_WINDOW_ZONE;
    }
  }
  if (MouseZone *zone = find_zone(bar_zones, column, row, 0, 0)) {
    zone_hit(zone, column, row);
    return MOUSE_BAR_ZONE;
  }
  if (MouseZone *zone = find_zone(key_help_zones, column, row, 0, 0)) {
    zone_hit(zone, column, row);
    return MOUSE_KEY_HELP_ZONE;
  }
  mouse_hide();
  return MOUSE_MISS;
}

// Waits until a key is pending or waiting; a left click returns its mouse
// event code instead, 0 otherwise (also on a stop signal).
static int wait_for_key() {
  while (!pending_key && !keyboard_key_waiting()) {
    if (stop_now()) return 0;
    if (mouse_present) {
      int released = mouse_released();
      if (released == LEFT_BUTTON) return left_click();
      if (released) {
        pending_key = KEY_ESC;
        set_tick_countdown(10);
      }
    }
    update_clock();
    if (pending_key) break;
    wait_for_event();
  }
  return 0;
}

static void show_help() {
  mouse_hide();
  in_help = 1;
  set_explode(1);
  help_viewer(current_help_id ? current_help_id : help_id_provider());
  in_help = 0;
}

int read_key() {
  for (;;) {
    if (stop_now()) {
      mouse_hide();
      return KEY_ESC;
    }
    mouse_show();
    int event = wait_for_key();
    if (event) return event;
    if (stop_now()) continue;
    int key;
    if (pending_key) {
      key = pending_key;
      pending_key = 0;
    } else {
      key = keyboard_read();
    }
    if (key == 0) continue;
    if (key == KEY_F8) {
      if (!in_help && dial_hook) {
        mouse_hide();
        dial_hook();
      }
      continue;
    }
    if (key == KEY_F1 && help_viewer && help_id_provider && !in_help) {
      show_help();
      continue;
    }
    mouse_hide();
    return key;
  }
}

void wait_key_or_click() {
  if (mouse_present) mouse_released();
  for (;;) {
    if (stop_now()) return;
    if (keyboard_key_waiting()) {
      keyboard_read();
      return;
    }
    if (mouse_present && mouse_released()) return;
    console_present();
    // A wait for input that can never come would never end.
    if (keyboard_wait(-1) == 0 && keyboard_input_exhausted()) return;
  }
}

int stop_requested() {
  if (stop_now()) return 1;
  console_present();
  if (pending_key || keyboard_key_waiting()) return 1;
  return mouse_present && (mouse_released() & 2) ? 1 : 0;
}
