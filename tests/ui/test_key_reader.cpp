// The key reader on the memory console and the virtual clock: zones, right
// clicks, debounce, F1 and F8, the clock, stop signals.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

std::vector<std::string> help_calls;
int in_help_during_call = -1;
void record_help(const char *id) {
  help_calls.push_back(id ? id : "(null)");
  in_help_during_call = in_help;
}
const char *bar_help() { return "PICK_SELECT"; }

int dial_calls = 0;
void record_dial() { dial_calls++; }

struct Click {
  void *context;
  std::string label;
  int x, y, key;
};
std::vector<Click> clicks;
void record_click(void *context, const char *label, int x, int y, int key) {
  clicks.push_back({context, label, x, y, key});
}

class KeyReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  void start(bool mouse) {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(mouse));
    clock_set_virtual(2026, 3, 14, 13 * 3600 + 45 * 60 + 7);
    clock_frozen = 1;
    help_calls.clear();
    clicks.clear();
    dial_calls = 0;
    in_help_during_call = -1;
  }
  void TearDown() override { stop_memory_screen(); }
};

TEST_F(KeyReaderTest, KeysComeThroughAndPendingKeyComesFirst) {
  keyboard_queue_key('a');
  keyboard_queue_key(KEY_DOWN);
  push_key(KEY_F10);
  EXPECT_EQ(read_key(), KEY_F10);
  EXPECT_EQ(pending_key, 0);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), KEY_DOWN);
  EXPECT_EQ(mouse_visible(), 0);  // shown only while waiting
}

TEST_F(KeyReaderTest, KeyHelpClickReturnsEventThenTheZoneKey) {
  set_key_help(KEY_HELP_MENU);
  mouse_feed_click(30, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  EXPECT_EQ(read_key(), KEY_ENTER);
  clock_advance_ms(400);
  mouse_feed_click(44, 25, 0);  // "<F1> Help"; no help viewer: F1 comes back
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  EXPECT_EQ(read_key(), KEY_F1);
}

TEST_F(KeyReaderTest, ZoneListsInOrderWithPositions) {
  ASSERT_EQ(open_popup(10, 5, 40, 12, 2, 1), 0);  // text area from column 11, row 6
  int window_owner = 0, bar_owner = 0;  // each zone reports to its own
  ASSERT_EQ(add_window_zone(0, 0, 5, 1, record_click, "win", 'w', &window_owner), 1);
  ASSERT_EQ(add_window_zone(2, 1, 3, 1, nullptr, "", 'n'), 1);  // newest: tested first
  ASSERT_EQ(add_bar_zone(11, 6, 20, 6, nullptr, "", 'b'), 1);    // under the window zone
  ASSERT_EQ(add_bar_zone(50, 3, 55, 3, record_click, "bar", 'B', &bar_owner), 1);
  struct Case {
    int column, row, event, key;
  } cases[] = {
      {13, 7, MOUSE_WINDOW_ZONE, 'n'},
      {16, 7, MOUSE_WINDOW_ZONE, 0},  // callback, nothing queued
      {11, 6, MOUSE_WINDOW_ZONE, 0},
      {17, 6, MOUSE_BAR_ZONE, 'b'},  // past the window zones: the bar's
      {30, 20, MOUSE_MISS, 0},
      {52, 3, MOUSE_BAR_ZONE, 0},
  };
  for (const Case &c : cases) {
    clock_advance_ms(400);
    mouse_feed_click(c.column, c.row, 0);
    EXPECT_EQ(read_key(), c.event) << c.column << "," << c.row;
    EXPECT_EQ(pending_key, c.key) << c.column << "," << c.row;
    pending_key = 0;
  }
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0].label, "win");
  EXPECT_EQ(clicks[0].x, 6);  // column - text-area left + 1
  EXPECT_EQ(clicks[0].y, 2);
  EXPECT_EQ(clicks[0].key, 'w');
  EXPECT_EQ(clicks[0].context, &window_owner);
  EXPECT_EQ(clicks[1].x, 1);
  EXPECT_EQ(clicks[2].label, "bar");
  EXPECT_EQ(clicks[2].context, &bar_owner);
  EXPECT_EQ(clicks[2].x, 52);  // bar zones: screen position
  EXPECT_EQ(clicks[2].y, 3);
  close_window();  // the window's zones go with it
  clock_advance_ms(400);
  mouse_feed_click(13, 7, 0);
  EXPECT_EQ(read_key(), MOUSE_MISS);
}

TEST_F(KeyReaderTest, RightClickIsEsc) {
  mouse_feed_click(5, 5, 1);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_GT(tick_countdown_now(), 5);  // a longer pause than after a left click
}

TEST_F(KeyReaderTest, QuickSecondClickIsIgnored) {
  set_key_help(KEY_HELP_MENU);
  mouse_feed_click(30, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  EXPECT_EQ(read_key(), KEY_ENTER);
  clock_advance_ms(100);
  mouse_feed_click(30, 25, 0);
  EXPECT_EQ(mouse_released(), 0);
  clock_advance_ms(100);
  mouse_feed_click(5, 5, 1);  // a right click inside the pause does not cancel either
  EXPECT_EQ(stop_requested(), 0);
  clock_advance_ms(300);
  mouse_feed_click(30, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  EXPECT_EQ(read_key(), KEY_ENTER);
}

// The second click comes while read_key waits: it must not become an event.
// A stop signal from a timer ends the wait, so the reader returns Esc.
void stop_on_alarm(int) { signals_raise_stop(); }

int second_click_child() {
  set_key_help(KEY_HELP_MENU);
  mouse_feed_click(30, 25, 0);
  int first = read_key();
  int key = read_key();
  clock_advance_ms(100);
  mouse_feed_click(30, 25, 0);
  signal(SIGALRM, stop_on_alarm);
  itimerval timer{{0, 0}, {0, 200000}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  int next = read_key();
  return first == MOUSE_KEY_HELP_ZONE && key == KEY_ENTER && next == KEY_ESC ? 0 : 1;
}

TEST_F(KeyReaderTest, QuickSecondClickDuringTheWaitGivesNoEvent) {
  EXPECT_EXIT(exit(second_click_child()), ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyReaderTest, RepeatZoneAllowsTheNextClickAfterOneTick) {
  ASSERT_EQ(add_key_help_zone(17, 25, 19, 25, repeat_zone_key, "", KEY_UP), 1);
  mouse_feed_click(18, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  EXPECT_EQ(pending_key, KEY_UP);
  EXPECT_EQ(tick_countdown_now(), 1);
  EXPECT_EQ(read_key(), KEY_UP);
  clock_advance_ms(60);
  mouse_feed_click(18, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
}

TEST_F(KeyReaderTest, NoMouseNoZones) {
  TearDown();
  start(false);
  EXPECT_EQ(mouse_present, 0);
  EXPECT_EQ(add_key_help_zone(1, 25, 5, 25, nullptr, "", 'x'), 0);
  EXPECT_EQ(key_help_zones, nullptr);
  mouse_feed_click(3, 25, 0);
  keyboard_queue_key('k');
  EXPECT_EQ(read_key(), 'k');
  EXPECT_EQ(stop_requested(), 0);
}

TEST_F(KeyReaderTest, F1CallsTheHelpViewer) {
  help_viewer = record_help;
  keyboard_queue_key(KEY_F1);  // no provider yet: F1 is a key
  EXPECT_EQ(read_key(), KEY_F1);
  EXPECT_TRUE(help_calls.empty());

  help_id_provider = bar_help;
  set_explode(0);
  keyboard_queue_key(KEY_F1);
  keyboard_queue_key('z');
  EXPECT_EQ(read_key(), 'z');
  ASSERT_EQ(help_calls.size(), 1u);
  EXPECT_EQ(help_calls[0], "PICK_SELECT");
  EXPECT_EQ(in_help_during_call, 1);
  EXPECT_EQ(in_help, 0);
  EXPECT_EQ(explode, 1);

  current_help_id = "thelp1";
  keyboard_queue_key(KEY_F1);
  keyboard_queue_key('z');
  EXPECT_EQ(read_key(), 'z');
  EXPECT_EQ(help_calls.back(), "thelp1");

  in_help = 1;  // inside the help F1 is a key
  keyboard_queue_key(KEY_F1);
  EXPECT_EQ(read_key(), KEY_F1);
  EXPECT_EQ(help_calls.size(), 2u);
}

TEST_F(KeyReaderTest, F8DialsAndIsNeverReturned) {
  keyboard_queue_key(KEY_F8);  // no dialer: swallowed
  keyboard_queue_key('q');
  EXPECT_EQ(read_key(), 'q');
  dial_hook = record_dial;
  keyboard_queue_key(KEY_F8);
  keyboard_queue_key('q');
  EXPECT_EQ(read_key(), 'q');
  EXPECT_EQ(dial_calls, 1);
  in_help = 1;
  keyboard_queue_key(KEY_F8);
  keyboard_queue_key('r');
  EXPECT_EQ(read_key(), 'r');
  EXPECT_EQ(dial_calls, 1);
  // The "Dial" word of the browser's key-help line queues F8: it dials on
  // the next call, which then waits for a key.
  in_help = 0;
  set_key_help(KEY_HELP_BROWSER);
  mouse_feed_click(55, 25, 0);
  EXPECT_EQ(read_key(), MOUSE_KEY_HELP_ZONE);
  keyboard_queue_key('s');
  EXPECT_EQ(read_key(), 's');
  EXPECT_EQ(dial_calls, 2);
}

TEST_F(KeyReaderTest, ClockOnTheTitleRow) {
  // A right click makes read_key pass its waiting loop once.
  std::string before = console_row_text(1);
  mouse_feed_click(70, 20, 1);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(console_row_text(1), before);  // frozen: untouched

  clock_frozen = 0;
  con_textattr(0x42);
  clock_advance_ms(1000);
  mouse_feed_click(70, 20, 1);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(console_row_text(1).substr(8, 8), "13:45:08");
  EXPECT_EQ(console_cell_attr(9, 1), 0x1E);
  EXPECT_EQ(console_cell_attr(16, 1), 0x1E);
  EXPECT_EQ(console_cell_char(8, 1), 0xB0);
  EXPECT_EQ(console_cell_char(17, 1), 0xB0);
  EXPECT_EQ(con_getattr(), 0x42);
  clock_advance_ms(1000);
  mouse_feed_click(70, 20, 1);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(console_row_text(1).substr(8, 8), "13:45:09");
}

TEST_F(KeyReaderTest, ClockInMonochrome) {
  TearDown();
  start(true);
  init_screen(0, 1, 0xB0, 1);
  clock_frozen = 0;
  mouse_feed_click(70, 20, 1);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(console_row_text(1).substr(8, 8), "13:45:07");
  EXPECT_EQ(console_cell_attr(9, 1), 0x70);
}

TEST_F(KeyReaderTest, StopRequestedDoesNotConsume) {
  EXPECT_EQ(stop_requested(), 0);
  keyboard_queue_key('x');
  EXPECT_EQ(stop_requested(), 1);
  EXPECT_EQ(read_key(), 'x');
  push_key('y');
  EXPECT_EQ(stop_requested(), 1);
  EXPECT_EQ(read_key(), 'y');
  mouse_feed_click(1, 1, 0);  // a left click does not cancel
  EXPECT_EQ(stop_requested(), 0);
  clock_advance_ms(400);
  mouse_feed_click(1, 1, 1);
  EXPECT_EQ(stop_requested(), 1);
}

TEST_F(KeyReaderTest, WaitKeyOrClickConsumesTheKey) {
  keyboard_queue_key(KEY_F5);
  keyboard_queue_key('n');
  wait_key_or_click();
  EXPECT_EQ(read_key(), 'n');
}

// With nothing queued the memory console can never deliver a key: the wait
// ends instead of hanging the test.
TEST_F(KeyReaderTest, WaitKeyOrClickEndsWhenNoInputCanCome) {
  alarm(10);
  wait_key_or_click();
  alarm(0);
  EXPECT_FALSE(keyboard_key_waiting());
}

TEST_F(KeyReaderTest, MouseCursorCalls) {
  EXPECT_EQ(mouse_present, 1);
  EXPECT_EQ(mouse_visible(), 0);  // hidden after start
  mouse_show();
  EXPECT_EQ(mouse_visible(), 1);
  mouse_hide_keep();
  EXPECT_EQ(mouse_visible(), 0);
  mouse_unhide();
  EXPECT_EQ(mouse_visible(), 1);
  mouse_hide();
  mouse_hide_keep();
  mouse_unhide();
  EXPECT_EQ(mouse_visible(), 0);  // was hidden: stays hidden
  mouse_move_to(5, 12);
  int column, row;
  mouse_cell(&column, &row);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 12);
}

int stop_signal_child() {
  keyboard_queue_key('a');
  signals_raise_stop();
  int first = read_key();
  int second = read_key();
  int yes = ask_yes_no(0, 10, "Really?");
  return first == KEY_ESC && second == KEY_ESC && shutdown_requested == 1 && yes == 0 &&
                 stop_requested() == 1 && top_window == nullptr
             ? 0
             : 1;
}

TEST_F(KeyReaderTest, StopSignalMakesEveryLoopEnd) {
  EXPECT_EXIT(exit(stop_signal_child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
