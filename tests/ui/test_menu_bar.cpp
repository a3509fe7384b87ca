// The menu bar driver on the memory console: drawing, keys, mouse, commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/screen_shot.h"
#include "ui/select_menu.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

// What a command saw when it ran.
struct Call {
  void *context;
  std::string name;
  int column, row;
  bool pulldown_closed;
  long long at_ms;
};
std::vector<Call> calls;

// F1 calls the help viewer inside read_key, so a test viewer records the
// help identifier and the screen at that moment of the menu loop.
using Probe = ScreenShot;
std::vector<Probe> probes;
// Run by the probe of the same number: the next step of a test, such as a
// click, which the key reader only looks at once no key is waiting.
std::vector<std::function<void()>> probe_actions;
// Queued by the next command that runs.
std::vector<int> keys_after_command;

void probe_viewer(const char *help_id) { record_help_shot(probes, probe_actions, help_id); }

void record(void *context, const char *name, int column, int row) {
  calls.push_back({context, name, column, row, top_window == nullptr, clock_monotonic_ms()});
  for (int key : keys_after_command) keyboard_queue_key(key);
  keys_after_command.clear();
}

// A left click (button 0) or right click (1), past the pause after the last.
void feed_click(int column, int row, int button = 0) {
  clock_advance_ms(600);  // beyond the 10-tick pause after a right click
  mouse_feed_click(column, row, button);
}
// A click taken at once: the zone's callback or key is in place afterwards
// and the mouse event code is returned here instead of to the menu.
int click_now(int column, int row) {
  feed_click(column, row);
  return read_key();
}

std::vector<unsigned char> view_pending_keys;  // cmd_view leaves these in turn
bool command_stops = false;             // cmd_create raises the stop flag
int week_day_choice = -1;

void cmd_select(void *context, int c, int r) { record(context, "select", c, r); }
void cmd_create(void *context, int c, int r) {
  record(context, "create", c, r);
  if (command_stops) shutdown_requested = 1;
}
void cmd_view(void *context, int c, int r) {
  record(context, "view", c, r);
  if (!view_pending_keys.empty()) {
    pending_menu_key = view_pending_keys.front();
    view_pending_keys.erase(view_pending_keys.begin());
  }
}
void cmd_resources(void *context, int c, int r) { record(context, "resources", c, r); }
void cmd_calendar(void *context, int c, int r) { record(context, "calendar", c, r); }
void cmd_critical(void *context, int c, int r) { record(context, "critical", c, r); }
void cmd_full_page(void *context, int c, int r) { record(context, "full_page", c, r); }
void cmd_timeslips(void *context, int c, int r) { record(context, "timeslips", c, r); }
void cmd_allocation(void *context, int c, int r) { record(context, "allocation", c, r); }
void cmd_display(void *context, int c, int r) { record(context, "display", c, r); }
void cmd_week_start(void *context, int c, int r) {
  record(context, "week_start", c, r);
  open_select_menu(" ~Mon ^SETUP_WEEKSTART| ~Tue ^SETUP_WEEKSTART| ~Wed ^SETUP_WEEKSTART", c, r, 2, "");
  week_day_choice = run_select_menu();
  close_select_menu();
}
void cmd_info(void *context, int c, int r) { record(context, "info", c, r); }
void cmd_quit(void *context, int c, int r) {
  record(context, "quit", c, r);
  menu_quit = 1;
}

// A table of the main menu's shape: six titles, hot keys, a window title,
// descriptions, a separator without a command and a one-item Quit menu.
const MenuItem tasks_items[] = {{"~Select", "PICK_SELECT", cmd_select},
                                {"~Create", "FILE_CREATE", cmd_create},
                                {"~View", "MAIN_BROWSE", cmd_view},
                                {nullptr, nullptr, nullptr}};
const MenuItem personnel_items[] = {{"~View", "RESOURCE_BROWSE", cmd_resources},
                                    {"~Co. Calendar", "CO_CALENDAR", cmd_calendar},
                                    {nullptr, nullptr, nullptr}};
const MenuItem reports_items[] = {{" ~Critical Dates", "RPT_BRIEF1", cmd_critical},
                                  {" ~Full Page", "RPT_FULLPAGE", cmd_full_page},
                                  {"\xC4\xC4\xC4\xC4\xC4System\xC4\xC4\xC4\xC4\xC4", "xxx", nullptr},
                                  {" ~Timeslips", "RPT_TIMESLIPS", cmd_timeslips},
                                  {" ~Res. Allocation", "RPT_ALLOCATION", cmd_allocation},
                                  {nullptr, nullptr, nullptr}};
const MenuItem setup_items[] = {{"~Disp Mode", "SETUP_DISPMODE", cmd_display},
                                {"~Week Start", "SETUP_WEEKSTART", cmd_week_start},
                                {nullptr, nullptr, nullptr}};
const MenuItem info_items[] = {{"~Product Information", "MAIN_INFO", cmd_info},
                               {"~Other", "OTHER", nullptr},
                               {nullptr, nullptr, nullptr}};
const MenuItem quit_items[] = {{"", "FILE_QUIT", cmd_quit}, {nullptr, nullptr, nullptr}};

MenuEntry test_menu[] = {
    {7, "~Tasks", "", "                 Select, Create, Work With Task Folders", tasks_items,
     KEY_ALT_T, 0},
    {19, "~Personnel", "", "Users & Resources", personnel_items, KEY_ALT_P, 0},
    {34, "~Reports", "Folder", "Produce Task Reports", reports_items, KEY_ALT_R, 0},
    {47, "~Setup", "", "Tailor WORKLARK To YOUR Needs", setup_items, KEY_ALT_S, 0},
    {58, "~Info", "", "Product Information And More", info_items, KEY_ALT_I, 0},
    {68, "~Quit", "", "Return to Operating System", quit_items, KEY_ALT_Q, 0},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override { start(2); }
  void start(int mode) {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true, mode));
    set_menu_bar_row(3);
    help_viewer = probe_viewer;
    pending_menu_key = 0;
    view_pending_keys.clear();
    command_stops = false;
    week_day_choice = -1;
    calls.clear();
    probes.clear();
    probe_actions.clear();
    keys_after_command.clear();
    for (MenuEntry *e = test_menu; e->column; ++e) e->current_item = 0;
  }
  void TearDown() override {
    stop_memory_screen();
    after_menu_command = nullptr;
  }
  void keys(std::initializer_list<int> list) {
    for (int k : list) keyboard_queue_key(k);
  }
  void run() { run_menu_bar(test_menu, &run_context); }
  // What run() hands the bar as every command's context.
  int run_context = 0;
  std::vector<std::string> call_names() {
    std::vector<std::string> names;
    for (const Call &c : calls) names.push_back(c.name);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(MenuBarTest, StartsOnTasksWithItsPulldownAndHelp) {
  keys({KEY_F1, KEY_ALT_Q, KEY_ENTER});
  run();
  ASSERT_EQ(probes.size(), 1u);
  const Probe &p = probes[0];
  EXPECT_EQ(p.help, "PICK_SELECT");
  // Bar: highlighted "[Tasks]", the others " Title " with a hot first letter.
  EXPECT_EQ(p.text(7, 3, 7), "[Tasks]");
  EXPECT_EQ(p.attr(7, 3), 0x5E);
  EXPECT_EQ(p.text(19, 3, 11), " Personnel ");
  EXPECT_EQ(p.attr(20, 3), 0x1E);
  EXPECT_EQ(p.attr(21, 3), 0x1B);
  EXPECT_EQ(p.text(68, 3, 6), " Quit ");
  EXPECT_EQ(p.text(2, 3, 5), "     ");
  EXPECT_EQ(p.attr(2, 3), 0x1B);
  EXPECT_EQ(p.attr(79, 3), 0x1B);
  EXPECT_EQ(p.chr(1, 3), 0xB0);  // column 1 belongs to the frame start-up draws
  EXPECT_EQ(p.chr(80, 3), 0xB0);
  // Description on row 4 from column 3, partly covered by the pull-down.
  EXPECT_EQ(p.text(3, 4, 6), "      ");
  EXPECT_EQ(p.text(20, 4, 20), "Select, Create, Work");
  // Pull-down from (9,4) to (16,8): items at column 10 from row 5, width 6.
  EXPECT_EQ(p.chr(9, 4), 0xDA);
  EXPECT_EQ(p.chr(16, 8), 0xD9);
  EXPECT_EQ(p.text(10, 5, 6), "Select");
  EXPECT_EQ(p.attr(10, 5), 0x5E);
  EXPECT_EQ(p.attr(15, 5), 0x5E);
  EXPECT_EQ(p.text(10, 6, 6), "Create");
  EXPECT_EQ(p.attr(10, 6), 0x1E);
  EXPECT_EQ(p.attr(11, 6), 0x1B);
  EXPECT_EQ(p.text(10, 7, 6), "View  ");
  EXPECT_EQ(p.attr(15, 7), 0x1B);

  EXPECT_EQ(call_names(), Names{"quit"});
  EXPECT_EQ(calls[0].column, 70);
  EXPECT_EQ(calls[0].row, 3);
  EXPECT_TRUE(calls[0].pulldown_closed);
  EXPECT_EQ(top_window, nullptr);
  int column, row, shape;
  console_cursor(&column, &row, &shape);
  EXPECT_EQ(shape, CURSOR_INSERT);
}

TEST_F(MenuBarTest, ReportsCursorSkipsSeparatorAndWraps) {
  keys({KEY_ALT_R, KEY_DOWN, KEY_DOWN, KEY_F1, KEY_UP, KEY_UP, ' ', KEY_UP, KEY_UP, KEY_F1,
        KEY_ALT_Q, KEY_ENTER});
  run();
  ASSERT_EQ(probes.size(), 2u);
  const Probe &p = probes[0];
  EXPECT_EQ(p.help, "RPT_TIMESLIPS");
  EXPECT_EQ(p.text(34, 3, 9), "[Reports]");
  EXPECT_EQ(p.text(7, 3, 7), " Tasks ");
  EXPECT_EQ(p.attr(7, 3), 0x1B);
  // Pull-down from column 36, items at column 37 from row 5, width 16.
  EXPECT_NE(p.text(36, 4, 18).find("Folder"), std::string::npos);
  EXPECT_EQ(p.text(37, 7, 16), "\xC4\xC4\xC4\xC4\xC4System\xC4\xC4\xC4\xC4\xC4");
  EXPECT_EQ(p.attr(37, 7), 0x1F);
  EXPECT_EQ(p.text(37, 8, 16), " Timeslips      ");
  EXPECT_EQ(p.attr(37, 8), 0x5E);
  EXPECT_EQ(p.attr(37, 6), 0x1B);
  EXPECT_EQ(probes[1].help, "RPT_ALLOCATION");
  EXPECT_EQ(probes[1].attr(37, 9), 0x5E);
  EXPECT_EQ(probes[1].attr(37, 5), 0x1B);
  EXPECT_EQ(call_names(), Names{"quit"});
  EXPECT_EQ(test_menu[2].current_item, 4);  // kept for the next opening
}

TEST_F(MenuBarTest, LeftAndRightWalkTheTitlesAndWrap) {
  keys({KEY_LEFT, KEY_F1, KEY_RIGHT, KEY_RIGHT, KEY_F1, KEY_ALT_Q, KEY_ALT_Q});
  run();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].help, "FILE_QUIT");  // Left from the first reaches the last
  EXPECT_EQ(probes[0].text(68, 3, 6), "[Quit]");
  EXPECT_EQ(probes[0].text(7, 3, 7), " Tasks ");
  EXPECT_EQ(probes[0].chr(9, 5), 0xB0);  // no pull-down for a single item
  EXPECT_EQ(probes[0].text(3, 4, 26), "Return to Operating System");
  EXPECT_EQ(probes[1].help, "RESOURCE_BROWSE");
  EXPECT_EQ(probes[1].text(19, 3, 11), "[Personnel]");
  EXPECT_EQ(probes[1].text(68, 3, 6), " Quit ");
  EXPECT_EQ(call_names(), Names{"quit"});  // the second Alt-Q runs Quit
}

TEST_F(MenuBarTest, LettersRunCommandsAndUnknownLettersChangeNothing) {
  long long start_ms = clock_monotonic_ms();
  keys({'c', KEY_F1, 'z', KEY_ESC, KEY_ALT_X, KEY_F1, KEY_ENTER, KEY_ALT_Q, KEY_ENTER});
  run();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(call_names(), (Names{"create", "create", "quit"}));
  EXPECT_EQ(calls[0].column, 9);
  EXPECT_EQ(calls[0].row, 4);
  EXPECT_TRUE(calls[0].pulldown_closed);
  EXPECT_GE(calls[0].at_ms - start_ms, 250);  // the highlight is shown a moment
  ASSERT_EQ(probes.size(), 2u);
  // After the command the same menu is open again on the item last used.
  EXPECT_EQ(probes[0].help, "FILE_CREATE");
  EXPECT_EQ(probes[0].attr(10, 6), 0x5E);
  EXPECT_EQ(probes[0].text(7, 3, 7), "[Tasks]");
  EXPECT_EQ(probes[1].cells, probes[0].cells);
}

int commands_done = 0;
void *after_command_context = nullptr;
void count_command_done(void *context) {
  commands_done++;
  after_command_context = context;
}

// The context given to run_menu_bar reaches every command and the hook
// that runs after each, untouched.
TEST_F(MenuBarTest, CommandsGetTheBarsContext) {
  commands_done = 0;
  after_command_context = nullptr;
  after_menu_command = count_command_done;
  keys({KEY_ALT_T, KEY_ENTER, KEY_ALT_R, KEY_UP, KEY_ENTER, KEY_ALT_Q, KEY_ENTER});
  run();
  ASSERT_EQ(call_names(), (Names{"select", "allocation", "quit"}));
  for (const Call &call : calls) EXPECT_EQ(call.context, &run_context) << call.name;
  EXPECT_EQ(commands_done, 3);
  EXPECT_EQ(after_command_context, &run_context);
}

TEST_F(MenuBarTest, ItemWithoutCommandOnlyReopens) {
  commands_done = 0;
  after_menu_command = count_command_done;
  keys({KEY_ALT_I, KEY_DOWN, KEY_ENTER, KEY_F1, 'o', KEY_F1, KEY_ALT_Q, KEY_ENTER});
  run();
  EXPECT_EQ(call_names(), Names{"quit"});
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].help, "OTHER");
  EXPECT_EQ(probes[1].cells, probes[0].cells);
  after_menu_command = nullptr;
  EXPECT_EQ(commands_done, 1);  // Quit only: "Other" has no command
}

TEST_F(MenuBarTest, PendingMenuKeyFromCommandOpensThatMenu) {
  view_pending_keys = {KEY_ALT_R, KEY_ALT_T};
  keys({'v', KEY_F1, KEY_ALT_T, 'V', KEY_F1, KEY_ALT_Q, KEY_ENTER});
  run();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].help, "RPT_BRIEF1");
  EXPECT_EQ(probes[0].text(34, 3, 9), "[Reports]");
  EXPECT_EQ(probes[0].text(7, 3, 7), " Tasks ");
  EXPECT_EQ(probes[0].chr(9, 5), 0xB0);  // the Tasks pull-down is gone
  EXPECT_EQ(probes[0].text(37, 5, 15), " Critical Dates");
  // Its own menu's key: the same menu opens again.
  EXPECT_EQ(probes[1].help, "MAIN_BROWSE");
  EXPECT_EQ(probes[1].text(7, 3, 7), "[Tasks]");
  EXPECT_EQ(call_names(), (Names{"view", "view", "quit"}));
}

TEST_F(MenuBarTest, PendingQuitKeyFromCommandRunsQuit) {
  view_pending_keys = {KEY_ALT_Q};
  keys({KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ALT_Q});
  run();
  EXPECT_EQ(call_names(), (Names{"view", "quit"}));
}

TEST_F(MenuBarTest, CommandOpensSelectMenuWithItsOwnHelp) {
  keys({KEY_ALT_S, KEY_DOWN, KEY_ENTER, KEY_F1, KEY_DOWN, KEY_F1, KEY_ENTER, KEY_F1, KEY_ALT_Q,
        KEY_ENTER});
  run();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].help, "SETUP_WEEKSTART");
  EXPECT_EQ(probes[1].help, "SETUP_WEEKSTART");
  // The select menu at the command's position (49, 4): " Tue " highlighted.
  EXPECT_EQ(probes[0].text(51, 6, 5), " Tue ");
  EXPECT_EQ(probes[0].attr(51, 6), 0x5E);
  EXPECT_EQ(probes[1].attr(51, 7), 0x5E);
  EXPECT_EQ(week_day_choice, 3);
  EXPECT_EQ(probes[2].help, "SETUP_WEEKSTART");  // back on the bar's item
  EXPECT_EQ(current_help_id, nullptr);
  EXPECT_EQ(call_names(), (Names{"week_start", "quit"}));
}

TEST_F(MenuBarTest, ClickOnItemHighlightsPausesAndRunsIt) {
  long long click_ms = 0;
  probe_actions = {[&] {
    feed_click(10, 6);  // "Create"
    click_ms = clock_monotonic_ms();
  }};
  keys_after_command = {KEY_F1, KEY_ALT_Q, KEY_ENTER};
  keys({KEY_F1});
  run();
  EXPECT_EQ(call_names(), (Names{"create", "quit"}));
  EXPECT_TRUE(calls[0].pulldown_closed);
  EXPECT_GE(calls[0].at_ms - click_ms, 250);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1].help, "FILE_CREATE");
  EXPECT_EQ(probes[1].attr(11, 6), 0x5E);
  EXPECT_EQ(probes[1].attr(11, 5), 0x1B);
}

TEST_F(MenuBarTest, ClickOnSeparatorIsIgnored) {
  probe_actions = {[] {
    EXPECT_EQ(click_now(37, 7), MOUSE_WINDOW_ZONE);
    keyboard_queue_key(KEY_ALT_Q);
    keyboard_queue_key(KEY_ENTER);
  }};
  keys({KEY_ALT_R, KEY_F1});
  run();
  EXPECT_EQ(call_names(), Names{"quit"});
  EXPECT_EQ(test_menu[2].current_item, 0);
}

TEST_F(MenuBarTest, ClickOnTitleActsLikeItsAltKey) {
  probe_actions = {
      [] {
        EXPECT_EQ(click_now(34, 3), MOUSE_MISS);  // the blank before "Reports"
        EXPECT_EQ(click_now(42, 3), MOUSE_MISS);  // and after it
        EXPECT_EQ(click_now(41, 3), MOUSE_BAR_ZONE);
        keyboard_queue_key(KEY_F1);
      },
      [] {
        EXPECT_EQ(click_now(69, 3), MOUSE_BAR_ZONE);  // "Quit"
        keyboard_queue_key(KEY_F1);
      },
      [] { feed_click(72, 3); },  // Quit again: runs it
  };
  keys({KEY_F1});
  run();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[1].help, "RPT_BRIEF1");
  EXPECT_EQ(probes[1].text(34, 3, 9), "[Reports]");
  EXPECT_EQ(probes[1].text(7, 3, 7), " Tasks ");
  EXPECT_EQ(probes[2].help, "FILE_QUIT");
  EXPECT_EQ(probes[2].text(68, 3, 6), "[Quit]");
  EXPECT_EQ(call_names(), Names{"quit"});
}

TEST_F(MenuBarTest, StopRequestEndsTheBar) {
  command_stops = true;
  keys({'C'});
  run();
  EXPECT_EQ(call_names(), Names{"create"});
  EXPECT_EQ(top_window, nullptr);
  int column, row, shape;
  console_cursor(&column, &row, &shape);
  EXPECT_EQ(shape, CURSOR_INSERT);
}

TEST_F(MenuBarTest, MonochromeBarOnTheBottomRow) {
  TearDown();
  start(0);
  set_menu_bar_row(25);
  keys({KEY_ALT_Q, KEY_F1, KEY_ENTER});
  run();
  ASSERT_EQ(probes.size(), 1u);
  const Probe &p = probes[0];
  EXPECT_EQ(p.text(68, 25, 6), "[Quit]");
  EXPECT_EQ(p.attr(69, 25), 0x7F);
  EXPECT_EQ(p.attr(70, 25), 0x70);
  EXPECT_EQ(p.text(19, 25, 11), " Personnel ");
  EXPECT_EQ(p.attr(20, 25), 0x0F);
  EXPECT_EQ(p.attr(21, 25), 0x07);
  EXPECT_EQ(p.chr(1, 25), ' ');  // the whole row is the bar
  EXPECT_EQ(p.chr(80, 25), ' ');
  EXPECT_EQ(p.attr(80, 25), 0x07);
  EXPECT_EQ(call_names(), Names{"quit"});
}

}  // namespace
