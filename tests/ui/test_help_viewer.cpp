// The help viewer on the memory console, over help files built by the help
// compiler in a temporary directory. The screen is captured while the
// viewer waits: a click on a capture zone at the top right corner (outside
// the help window) takes the shot, then the next step's keys are queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_compiler.h"
#include "test_support.h"
#include "ui/help_viewer.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/windows.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"

namespace {

std::vector<ScreenShot> shots;
std::vector<std::vector<int>> script;  // keys queued after each shot
size_t script_at = 0;

void feed_next_step();
void capture_zone(void *, const char *, int, int, int) {
  shots.push_back(take_screen_shot(nullptr));
  feed_next_step();
}

// After the last step, Esc: whatever still waits is left.
void feed_next_step() {
  if (script_at >= script.size()) {
    keyboard_queue_key(KEY_ESC);
    return;
  }
  for (int key : script[script_at]) keyboard_queue_key(key);
  ++script_at;
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);
}

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

const char FOOTER_NONE[] = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

class HelpViewerTest : public ::testing::Test {
 protected:
  std::string dir = make_temp_dir();
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    shots.clear();
    script.clear();
    script_at = 0;
  }
  void TearDown() override {
    help_close();
    stop_memory_screen();
    remove_tree(dir);
  }
  void write_help(const std::vector<HelpSourceTopic> &topics) {
    write_file_bytes(dir + "/TEST.HLP", build_help_file(topics));
    ASSERT_EQ(help_open(dir.c_str(), "TEST.HLP"), 1);
  }
  // Shows `id` with a shot at every wait, running `steps` in between.
  void view(const char *id, std::vector<std::vector<int>> steps) {
    script = std::move(steps);
    add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
    clock_advance_ms(400);
    mouse_feed_click(80, 1, 0);
    in_help = 1;
    show_help(" Help ", id);
    in_help = 0;
    clear_key_help_zones();
    keyboard_clear();
  }
  static std::string footer(const ScreenShot &s) { return s.text(62, 22, 11); }
  static std::string label(const ScreenShot &s) { return s.text(62, 4, 11); }
};

TEST_F(HelpViewerTest, SixteenLinesAreOnePageSeventeenAreTwo) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"SIXTEEN"}, lines(16), ""}, {{"SEVENTEEN"}, lines(17), ""}}));
  view("SIXTEEN", {{KEY_PGDN}});
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(label(shots[0]), "Page 1 of 1");
  EXPECT_EQ(footer(shots[0]), FOOTER_NONE);
  EXPECT_EQ(shots[0].text(7, 5, 6), "Line 1");
  EXPECT_EQ(shots[0].text(7, 20, 7), "Line 16");
  EXPECT_EQ(label(shots[1]), "Page 1 of 1");  // PgDn on the only page beeps

  shots.clear();
  script_at = 0;
  view("SEVENTEEN", {{KEY_PGDN}, {KEY_PGDN}});
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(label(shots[0]), "Page 1 of 2");
  EXPECT_EQ(footer(shots[0]), "\xC4\xC4\xC4\xC4\xC4 PgDn ");
  EXPECT_EQ(label(shots[1]), "Page 2 of 2");
  EXPECT_EQ(footer(shots[1]), "\xC4\xC4\xC4\xC4\xC4 PgUp ");
  EXPECT_EQ(shots[1].text(7, 5, 7), "Line 17");
  EXPECT_EQ(shots[1].text(7, 6, 7), "       ");
  EXPECT_EQ(label(shots[2]), "Page 2 of 2");
}

TEST_F(HelpViewerTest, NinePagesAtMostThenTheViewerCloses) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"NINE"}, lines(144), ""}, {{"TEN"}, lines(145), ""}}));
  view("NINE", {{KEY_PGDN}});
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(label(shots[0]), "Page 1 of 9");
  EXPECT_EQ(footer(shots[1]), " PgUp/PgDn ");

  std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
  shots.clear();
  script_at = 0;
  view("TEN", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Number of Pages Exceeded"));
  EXPECT_EQ(top_window, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS), before);
}

TEST_F(HelpViewerTest, LinksAreFollowedAndAltF1GoesBack) {
  ASSERT_NO_FATAL_FAILURE(write_help({
      {{"FIRST"}, "See ~FOLDERS\"Task Folders\"~ for more, or ~KEYS~.\n", ""},
      {{"FOLDERS"}, "Folders. Then ~KEYS~.\n", ""},
      {{"KEYS"}, "Keys.\n", ""},
  }));
  int beeps = console_beep_count();
  view("FIRST", {{KEY_ENTER}, {KEY_ENTER}, {KEY_ALT_F1}, {KEY_ALT_F1}, {KEY_ALT_F1}});
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_EQ(shots[0].text(7, 5, 45), "See Task Folders for more, or KEYS.          ");
  int selected = shots[0].attr(11, 5);
  EXPECT_NE(selected, shots[0].attr(37, 5));  // the first link is selected, the other not
  EXPECT_NE(shots[0].attr(37, 5), shots[0].attr(7, 5));
  EXPECT_EQ(shots[1].text(7, 5, 8), "Folders.");
  EXPECT_EQ(shots[2].text(7, 5, 5), "Keys.");
  EXPECT_EQ(shots[3].text(7, 5, 8), "Folders.");
  EXPECT_EQ(shots[4].text(7, 5, 4), "See ");
  EXPECT_EQ(shots[5].text(7, 5, 4), "See ");
  EXPECT_EQ(console_beep_count(), beeps + 1);  // the third Alt+F1
}

TEST_F(HelpViewerTest, UpOnTheFirstLinkSelectsTheLast) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"RING"}, "~A~ ~B~ ~C~\n", ""}}));
  view("RING", {{KEY_UP}, {KEY_DOWN}});
  ASSERT_EQ(shots.size(), 3u);
  int selected = shots[0].attr(7, 5);
  EXPECT_NE(shots[0].attr(11, 5), selected);
  EXPECT_EQ(shots[1].attr(11, 5), selected);
  EXPECT_NE(shots[1].attr(7, 5), selected);
  EXPECT_EQ(shots[2].attr(7, 5), selected);
}

// Each link of the page has a window zone over its shown text (relative to
// the text area, from 0) labelled with that text; a click there selects it.
std::vector<std::string> zones_seen;
void record_zones(void *, const char *, int, int, int) {
  zones_seen.clear();
  for (MouseZone *z = top_window ? top_window->zones : nullptr; z; z = z->next)
    zones_seen.push_back(std::string(z->label) + " " + std::to_string(z->x1) + "-" + std::to_string(z->x2) +
                         "," + std::to_string(z->y1) + (z->key == 0 && z->callback ? "" : " ?"));
  keyboard_queue_key(KEY_ESC);
}

TEST_F(HelpViewerTest, LinkZonesCoverTheShownText) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"FIRST"}, "One ~KEYS~ two\n~OTHER\"Other Things\"~\n", ""},
                                      {{"KEYS"}, "Keys.\n", ""}, {{"OTHER"}, "Other.\n", ""}}));
  add_key_help_zone(80, 1, 80, 1, record_zones, "", 0);
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);
  in_help = 1;
  show_help(" Help ", "FIRST");
  in_help = 0;
  // Newest first: row 3 of the area (from 0: 2) holds the second line.
  EXPECT_EQ(zones_seen, (std::vector<std::string>{"Other Things 0-11,2", "KEYS 4-7,1"}));
}

TEST_F(HelpViewerTest, FallbacksAndTheirMessages) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"_DEFAULT"}, "Default topic.\n", ""},
                                      {{"HAS_LINK"}, "~GONE~\n", ""}}));
  view("unknown", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].text(7, 5, 14), "Default topic.");
  shots.clear();
  script_at = 0;
  view("HAS_LINK", {{KEY_ENTER}});
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1].text(7, 5, 14), "Default topic.");

  ASSERT_NO_FATAL_FAILURE(write_help({{{"HAS_LINK"}, "~GONE~\n", ""}}));
  shots.clear();
  script_at = 0;
  view("missing", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("No Help Text"));
  shots.clear();
  script_at = 0;
  view("HAS_LINK", {{KEY_ENTER}, {}});
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[1].shows("No Help Available"));
  EXPECT_EQ(shots[2].text(7, 5, 4), "GONE");  // back on the same page

  help_close();
  ASSERT_EQ(help_open(dir.c_str(), "NONE.HLP"), 0);
  shots.clear();
  script_at = 0;
  view("HAS_LINK", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("No Help File"));
}

TEST_F(HelpViewerTest, AShortIndexIsReportedAndLeavesNoTopics) {
  std::vector<uint8_t> bytes = build_help_file({{{"_DEFAULT"}, "Default.\n", ""}});
  bytes.resize(30);
  write_file_bytes(dir + "/TEST.HLP", bytes);
  add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);
  EXPECT_EQ(help_open(dir.c_str(), "TEST.HLP"), 1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Error Reading Header"));
  clear_key_help_zones();
  keyboard_clear();
  shots.clear();
  view("_DEFAULT", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("No Help Text"));
}

TEST_F(HelpViewerTest, ADamagedTopicClosesTheViewerWithAnAlert) {
  std::vector<uint8_t> bytes = build_help_file({{{"BAD"}, lines(40), ""}, {{"GOOD"}, "Good.\n", ""}});
  // BAD's stream follows the three index entries; its first code becomes 300.
  bytes[72] = 0x12;
  bytes[73] = (uint8_t)(bytes[73] & 0x0F);
  write_file_bytes(dir + "/TEST.HLP", bytes);
  ASSERT_EQ(help_open(dir.c_str(), "TEST.HLP"), 1);
  std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
  view("BAD", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Help File Damaged - Help Closed"));
  EXPECT_EQ(top_window, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS), before);
  shots.clear();
  script_at = 0;
  view("GOOD", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].text(7, 5, 5), "Good.");
}

TEST_F(HelpViewerTest, KeyLineTitleAndRowTwentyFiveRestored) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"ONE"}, "x\n", ""}}));
  set_key_help(KEY_HELP_MENU);
  std::string row25 = console_row_text(25);
  view("ONE", {});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].text(5, 25, 72),
            "ALT/F1 Prev Topic  \x18\x19\x1b\x1a-Pick Topic  <\xC4\xD9-Go To Topic  ESC-Exit LINK-GUIDE");
  EXPECT_TRUE(shots[0].text(5, 3, 70).find(" Help ") != std::string::npos);
  EXPECT_EQ(console_row_text(25), row25);
}

// F1 in the key reader: the installed viewer shows the topic of the current
// help identifier, given in lower case.
TEST_F(HelpViewerTest, F1ShowsTheCurrentHelpIdentifier) {
  ASSERT_NO_FATAL_FAILURE(write_help({{{"RESHELP1"}, "Resource fields.\n", ""}}));
  help_id_provider = []() -> const char * { return "RESSCR"; };
  current_help_id = "reshelp1";
  script = {{KEY_ESC, 'z'}};  // leave the viewer; the caller then reads z
  add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
  keyboard_queue_key(KEY_F1);
  clock_advance_ms(400);
  mouse_feed_click(80, 1, 0);  // seen once F1 has been read: inside the viewer
  EXPECT_EQ(read_key(), 'z');
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].text(7, 5, 16), "Resource fields.");
  EXPECT_EQ(in_help, 0);
  help_id_provider = nullptr;
}

}  // namespace
