// Mouse zones (the top window's, the menu bar's and the key-help line's
// lists) and the mouse driver calls: presence, cursor visibility, position
// and released buttons.
#pragma once
#include <cstdint>

// A click in a zone: the context given with the zone (the screen that owns
// it), the zone's label, the click's cell and the zone's key.
typedef void (*ZoneCallback)(void *context, const char *label, int x, int y, int key);

struct MouseZone {
  int16_t x1, y1, x2, y2;
  char label[30];
  ZoneCallback callback;
  void *context;  // handed to callback
  int16_t key;
  MouseZone *next;
};

extern int mouse_present;
extern MouseZone *bar_zones;
extern MouseZone *key_help_zones;

int add_window_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key,
                    void *context = nullptr);
int add_bar_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key,
                 void *context = nullptr);
int add_key_help_zone(int x1, int y1, int x2, int y2, ZoneCallback callback, const char *label, int key,
                      void *context = nullptr);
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
// Screen column and row of the mouse cursor.
void mouse_cell(int *column, int *row);
