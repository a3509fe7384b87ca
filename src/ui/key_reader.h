// The program's only source of input: keys and mouse clicks on registered
// zones merged into one stream of key codes; the title-line clock; F1 help
// and F8 dial hooks.
#pragma once
#include <cstdint>
#include "platform/keyboard.h"

// Mouse event codes returned by read_key after a left click.
constexpr int MOUSE_WINDOW_ZONE = 194;
constexpr int MOUSE_BAR_ZONE = 195;
constexpr int MOUSE_KEY_HELP_ZONE = 197;
constexpr int MOUSE_MISS = 198;

typedef void (*ZoneCallback)(const char *label, int x, int y, int key);

struct MouseZone {
  int16_t x1, y1, x2, y2;
  char label[30];
  ZoneCallback callback;
  int16_t key;
  MouseZone *next;
};

extern int pending_key;
extern const char *current_help_id;
extern const char *(*help_id_provider)();
extern void (*help_viewer)(const char *help_id);
// Dialer hook for F8 (installed by the dialer); null: F8 does nothing.
extern void (*dial_hook)();
extern int in_help;
extern int clock_frozen;
extern int mouse_present;
extern volatile uint16_t tick_countdown;
extern MouseZone *bar_zones;
extern MouseZone *key_help_zones;

int read_key();
void wait_key_or_click();
void push_key(int key);
void repeat_zone_key(const char *label, int x, int y, int key);
int stop_requested();
int add_window_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key);
int add_bar_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key);
int add_key_help_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key);
void clear_window_zones();
void clear_key_help_zones();
void clear_bar_zones();
void free_zone_list(MouseZone **list);
void mouse_init();
void mouse_show();
void mouse_hide();
void mouse_hide_keep();
void mouse_unhide();
void mouse_move_to(int column, int row);
// 1 while a present mouse's cursor is shown.
int mouse_visible();
int mouse_released();
// The tick counter follows the timer: tick_countdown is brought down by the
// ticks (18.2 a second) that passed since it was last looked at, while the
// timer is hooked. tick_countdown_now() brings it up to date and returns it;
// set_tick_countdown() sets it counting from now.
void timer_hook();
void timer_unhook();
int tick_countdown_now();
void set_tick_countdown(int ticks);
// Screen column and row of the mouse cursor.
void mouse_cell(int *column, int *row);
// Redraws the clock now if the second changed (read_key calls it).
void update_clock();
// Set when a stop signal asked the program to end; key loops return Esc.
extern int shutdown_requested;
