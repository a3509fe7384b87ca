// Mouse zones (window, menu-bar and key-help lists) and the mouse driver
// calls: presence, cursor visibility, position and released buttons.
#include "ui/mouse_zones.h"

#include <cstring>
#include <new>

#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/windows.h"

MouseZone *bar_zones = nullptr;
MouseZone *key_help_zones = nullptr;
int mouse_present = 0;

static int mouse_hidden = 1;
static int kept_hidden = 1;
static int previous_buttons = 0;

// Zones are kept newest first; without a mouse none are registered.
static int add_zone(MouseZone **list, int x1, int y1, int x2, int y2, ZoneCallback callback,
                    const char *label, int key, void *context) {
  if (!mouse_present || !list) return 0;
  MouseZone *zone = new (std::nothrow) MouseZone();
  if (!zone) return 0;
  zone->x1 = (int16_t)x1;
  zone->y1 = (int16_t)y1;
  zone->x2 = (int16_t)x2;
  zone->y2 = (int16_t)y2;
  if (label) {
    strncpy(zone->label, label, sizeof zone->label - 1);
    zone->label[sizeof zone->label - 1] = 0;
  }
  zone->callback = callback;
  zone->context = context;
  zone->key = (int16_t)key;
  zone->next = *list;
  *list = zone;
  return 1;
}

int add_window_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label,
                    int key, void *context) {
  if (!top_window) return 0;
  return add_zone(&top_window->zones, x1, y1, x2, y2, callback, label, key, context);
}

int add_bar_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label,
                 int key, void *context) {
  return add_zone(&bar_zones, x1, y1, x2, y2, callback, label, key, context);
}

int add_key_help_zone(int x1, int y1, int x2, int y2, ZoneCallback callback,
                      const char *label, int key, void *context) {
  return add_zone(&key_help_zones, x1, y1, x2, y2, callback, label, key, context);
}

void free_zone_list(MouseZone **list) {
  while (*list) {
    MouseZone *next = (*list)->next;
    delete *list;
    *list = next;
  }
}

void clear_window_zones() {
  if (top_window) free_zone_list(&top_window->zones);
}

void clear_key_help_zones() { free_zone_list(&key_help_zones); }
void clear_bar_zones() { free_zone_list(&bar_zones); }

void mouse_init() {
  mouse_present = mouse_driver_reset() ? 1 : 0;
  previous_buttons = 0;
  mouse_hidden = 0;
  mouse_hide();
}

void mouse_show() {
  if (!mouse_present) return;
  mouse_driver_show(true);
  mouse_hidden = 0;
}

void mouse_hide() {
  if (!mouse_present) return;
  mouse_driver_show(false);
  mouse_hidden = 1;
}

void mouse_hide_keep() {
  kept_hidden = mouse_hidden;
  if (!mouse_hidden) mouse_hide();
}

void mouse_unhide() {
  if (!kept_hidden) mouse_show();
}

int mouse_visible() { return mouse_present && !mouse_hidden; }

void mouse_move_to(int column, int row) {
  if (!mouse_present) return;
  mouse_driver_set_position(column * 8 - 1, row * 8 - 1);
}

// Buttons down at the previous poll and up now. The driver shows a press and
// release that both came since the last poll as down once, so when a button
// reads as down the driver is asked again at once: a quick click is then
// seen without waiting for another event. After a release, further releases
// are ignored until tick_countdown runs out (5 ticks, about 0.27 s, set
// here; the key reader lengthens it after a right click and a repeat zone
// shortens it), so that one click makes one event.
int mouse_released() {
  if (!mouse_present) return 0;
  int buttons = mouse_driver_buttons() & 3;
  int released = previous_buttons & ~buttons;
  previous_buttons = buttons;
  if (!released && buttons) {
    buttons = mouse_driver_buttons() & 3;
    released = previous_buttons & ~buttons;
    previous_buttons = buttons;
  }
  if (!released) return 0;
  if (tick_countdown_now() != 0) return 0;
  set_tick_countdown(5);
  return released;
}

// Screen column and row of the mouse cursor.
void mouse_cell(int *column, int *row) {
  int x = 0, y = 0;
  mouse_driver_position(&x, &y);
  *column = x / 8 + 1;
  *row = y / 8 + 1;
}
