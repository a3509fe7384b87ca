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

extern int pending_key;
// The help topic F1 opens; a screen sets it for as long as it runs.
extern const char *current_help_id;
// Sets current_help_id for the length of a scope and puts back the one
// before it on every way out of the scope.
class HelpScope {
 public:
  explicit HelpScope(const char *help_id) : saved_(current_help_id) { current_help_id = help_id; }
  ~HelpScope() { current_help_id = saved_; }
  HelpScope(const HelpScope &) = delete;
  HelpScope &operator=(const HelpScope &) = delete;

 private:
  const char *saved_;
};
extern const char *(*help_id_provider)();
extern void (*help_viewer)(const char *help_id);
// Dialer hook for F8 (installed by the dialer); null: F8 does nothing.
extern void (*dial_hook)();
extern int in_help;
extern int clock_frozen;
extern volatile uint16_t tick_countdown;

int read_key();
void wait_key_or_click();
void push_key(int key);
// A zone callback for scroll arrows: queues the zone's key and lets the
// zone be clicked again after one tick, so holding the button repeats.
void repeat_zone_key(void *, const char *label, int x, int y, int key);
int stop_requested();
// The tick counter follows the timer: tick_countdown is brought down by the
// ticks (18.2 a second) that passed since it was last looked at, while the
// timer is hooked. tick_countdown_now() brings it up to date and returns it;
// set_tick_countdown() sets it counting from now.
void timer_hook();
void timer_unhook();
int tick_countdown_now();
void set_tick_countdown(int ticks);
// Redraws the clock now if the second changed (read_key calls it).
void update_clock();
// Set when a stop signal asked the program to end; key loops return Esc.
extern int shutdown_requested;
