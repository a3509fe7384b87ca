// Pick lists on the memory console: order, paging, letter search, clicks,
// one item, no items, and the file pick list over a data directory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "test_support.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/pick_list.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

// The screen as F1 (or a capture click) found it.
struct Shot : ScreenShot {
  // The name at a cell of the file pick list (window 10,7): list column k
  // starts at screen column 13 + 12k, page row r (from 1) is screen row 7 + r.
  std::string name(int page_row, int k) const {
    std::string s = text(13 + 12 * k, 7 + page_row, 11);  // 8.3 base names fit
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int name_attr(int page_row, int k) const { return attr(13 + 12 * k, 7 + page_row); }
};
std::vector<Shot> shots;
// Run by the F1 press of the same number, inside the key reader.
std::vector<std::function<void()>> at_help;

void probe_viewer(const char *help_id) { record_help_shot(shots, at_help, help_id); }
const char *outer_help() { return "OUTER_PROVIDER"; }
void capture_zone(void *, const char *, int, int, int) { shots.push_back({take_screen_shot("(click)")}); }

// A left click, past the pause the key reader keeps after the last one.
void click(int column, int row) {
  clock_advance_ms(600);
  mouse_feed_click(column, row, 0);
}

// Names handed out one by one from a vector.
struct NameSource {
  std::vector<std::string> names;
  size_t next = 0;
};
int next_name(void *source, char *buffer) {
  NameSource *names = (NameSource *)source;
  if (names->next >= names->names.size()) return 0;
  strcpy(buffer, names->names[names->next++].c_str());
  return 1;
}
int first_name(void *source, char *buffer) {
  ((NameSource *)source)->next = 0;
  return next_name(source, buffer);
}

// The selection bar and the other names of scheme 2 in colour.
constexpr int SELECTED = 0x70;
constexpr int NORMAL = 0x5E;

class PickListTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    help_viewer = probe_viewer;
    help_id_provider = outer_help;
    current_help_id = "OUTER";
    shots.clear();
    at_help.clear();
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    stop_memory_screen();
    remove_tree(dir);
  }
  void keys(const std::vector<int> &list) {
    for (int k : list) keyboard_queue_key(k);
  }
  void folder(const std::string &file_name) { write_file_bytes(dir + "/" + file_name, {}); }
  void folders(const char *prefix, int count) {
    char name[16];
    for (int i = 1; i <= count; ++i) {
      snprintf(name, sizeof name, "%s%02d.TSK", prefix, i);
      folder(name);
    }
  }
  std::string pick_folder(const std::vector<int> &list) {
    keys(list);
    char result[PICK_NAME_SIZE] = "junk";
    pick_file(dir.c_str(), "*.TSK", "Pick A Task Folder", result, "PICK_SELECT");
    return result;
  }
  std::string pick_names(NameSource &source, const std::vector<int> &list) {
    keys(list);
    char result[PICK_NAME_SIZE] = "junk";
    pick_list(&source, result, 10, 7, 63, 8, 12, "Pick", first_name, next_name, nullptr, "GENPICK");
    return result;
  }
};

TEST_F(PickListTest, SortsWithoutCaseEqualNamesFirstAndRestoresEverything) {
  // "ABC" arrives before "abc", so "abc" stands before it; "_" sorts after
  // the letters as it does among upper-case names.
  NameSource source{{"abd", "ABC", "Zed", "abc", "A_B", "AAB"}};
  std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
  EXPECT_EQ(pick_names(source, {KEY_F1, KEY_RIGHT, KEY_RIGHT, KEY_F1, KEY_ENTER}), "ABC");
  ASSERT_EQ(shots.size(), 2u);
  const Shot &s = shots[0];
  EXPECT_EQ(s.help, "GENPICK");
  const char *order[] = {"AAB", "abc", "ABC", "abd", "A_B"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s.name(1, k), order[k]) << k;
  EXPECT_EQ(s.name(2, 0), "Zed");
  EXPECT_EQ(s.name_attr(1, 0), SELECTED);
  EXPECT_EQ(s.name_attr(1, 1), NORMAL);
  EXPECT_EQ(s.name_attr(2, 0), NORMAL);
  // Frame 10..72 by 7..14, title in the top border, "Up/Down" ending two
  // columns left of the right corner.
  EXPECT_EQ(s.chr(10, 7), 0xDA);
  EXPECT_EQ(s.chr(72, 14), 0xD9);
  EXPECT_NE(s.text(10, 7, 63).find("Pick"), std::string::npos);
  EXPECT_EQ(s.text(64, 14, 7), "Up/Down");
  EXPECT_EQ(shots[1].name_attr(1, 0), NORMAL);
  EXPECT_EQ(shots[1].name_attr(1, 2), SELECTED);
  EXPECT_STREQ(current_help_id, "OUTER");
  EXPECT_EQ(std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS), before);
  EXPECT_EQ(top_window, nullptr);
}

// Whatever order the names arrive in, they show in ascending order without
// case, an equal name before those that came earlier. Ascending arrival is
// the directory search's order; the tail is where its names are added.
TEST_F(PickListTest, AnyArrivalOrderGivesTheSameSortedList) {
  struct Case {
    const char *what;
    std::vector<std::string> arrive;
    std::vector<std::string> shown;
  } cases[] = {
      {"ascending", {"A1", "B2", "C3", "D4", "E5"}, {"A1", "B2", "C3", "D4", "E5"}},
      {"descending", {"E5", "D4", "C3", "B2", "A1"}, {"A1", "B2", "C3", "D4", "E5"}},
      {"equal to the tail", {"A1", "B2", "b2", "B2x"}, {"A1", "b2", "B2", "B2x"}},
      {"equal to the head", {"A1", "B2", "a1"}, {"a1", "A1", "B2"}},
      {"between", {"A1", "E5", "C3", "B2", "D4"}, {"A1", "B2", "C3", "D4", "E5"}},
      {"ascending, then one lower", {"B2", "C3", "D4", "A1", "E5"}, {"A1", "B2", "C3", "D4", "E5"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    shots.clear();
    NameSource source{c.arrive};
    EXPECT_EQ(pick_names(source, {KEY_F1, KEY_ESC}), "");
    ASSERT_EQ(shots.size(), 1u);
    for (size_t k = 0; k < c.shown.size(); ++k) EXPECT_EQ(shots[0].name(1, (int)k), c.shown[k]) << k;
    // Nothing more: five names fill the first row, the second stays empty.
    if (c.shown.size() < 5) {
      EXPECT_EQ(shots[0].name(1, (int)c.shown.size()), "");
    }
    EXPECT_EQ(shots[0].name(2, 0), "");
  }
  // The last name can be reached and chosen: End goes to the tail.
  NameSource source{{"A1", "B2", "C3"}};
  EXPECT_EQ(pick_names(source, {KEY_END, KEY_ENTER}), "C3");
}

TEST_F(PickListTest, ThirtyOneFoldersPageAndScrollByRows) {
  folders("F", 30);
  folder("f31.tsk");  // listed in upper case like the others
  folder("NOTES.TXT");
  std::vector<int> list = {KEY_F1};
  for (int i = 0; i < 5; ++i) list.push_back(KEY_DOWN);
  list.insert(list.end(), {KEY_F1, KEY_DOWN, KEY_F1});
  for (int i = 0; i < 6; ++i) list.push_back(KEY_UP);
  list.insert(list.end(), {KEY_F1, KEY_ENTER});
  EXPECT_EQ(pick_folder(list), "F01");
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].help, "PICK_SELECT");
  // First page: 5 columns by 6 rows, 30 names, no 31st.
  EXPECT_EQ(shots[0].name(1, 0), "F01");
  EXPECT_EQ(shots[0].name(1, 4), "F05");
  EXPECT_EQ(shots[0].name(6, 4), "F30");
  // Five Downs: the highlight on the last page row, nothing scrolled.
  EXPECT_EQ(shots[1].name_attr(6, 0), SELECTED);
  EXPECT_EQ(shots[1].name(1, 0), "F01");
  // The sixth scrolls one row: F31 alone on the bottom row.
  EXPECT_EQ(shots[2].name(1, 0), "F06");
  EXPECT_EQ(shots[2].name(6, 0), "F31");
  EXPECT_EQ(shots[2].name(6, 1), "");
  EXPECT_EQ(shots[2].name_attr(6, 0), SELECTED);
  // Six Ups come back to the top, scrolling the first row in again.
  EXPECT_EQ(shots[3].name(1, 0), "F01");
  EXPECT_EQ(shots[3].name(6, 4), "F30");
  EXPECT_EQ(shots[3].name_attr(1, 0), SELECTED);
}

TEST_F(PickListTest, LetterOnLaterPageRedrawsFromItsRow) {
  folders("A", 30);
  folder("ZED.TSK");
  int beeps = console_beep_count();
  // 'z' finds ZED on list row 7; Home goes back; 'a' moves on to A02 on the
  // same page; 'q' finds nothing.
  EXPECT_EQ(pick_folder({'z', KEY_F1, KEY_HOME, KEY_F1, 'a', 'q', KEY_F1, KEY_ENTER}), "A02");
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].name(1, 0), "ZED");
  EXPECT_EQ(shots[0].name_attr(1, 0), SELECTED);
  EXPECT_EQ(shots[0].name(1, 1), "");
  EXPECT_EQ(shots[0].name(2, 0), "");
  EXPECT_EQ(shots[1].name(1, 0), "A01");
  EXPECT_EQ(shots[1].name(6, 4), "A30");
  EXPECT_EQ(shots[1].name_attr(1, 0), SELECTED);
  EXPECT_EQ(shots[2].name_attr(1, 0), NORMAL);
  EXPECT_EQ(shots[2].name_attr(1, 1), SELECTED);
  EXPECT_EQ(console_beep_count() - beeps, 1);
}

TEST_F(PickListTest, OneItem) {
  folder("Q1.TSK");
  struct Case {
    std::vector<int> keys;
    const char *result;
    int beeps;
  } cases[] = {
      {{'q', KEY_ENTER}, "Q1", 1},  // the current item is never a match
      {{'x', 'Q', KEY_ESC}, "", 2},
      {{KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_LEFT, KEY_END, KEY_HOME, KEY_PGDN, KEY_ENTER}, "Q1", 1},
  };
  for (const Case &c : cases) {
    int beeps = console_beep_count();
    EXPECT_EQ(pick_folder(c.keys), c.result);
    EXPECT_EQ(console_beep_count() - beeps, c.beeps) << c.result;
  }
}

TEST_F(PickListTest, NoMatchesAlertAndEmptyResult) {
  folder("NOTES.TXT");
  add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
  click(80, 1);  // ends the alert's wait and captures it
  EXPECT_EQ(pick_folder({}), "");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].chr(25, 10), 0xDA);
  EXPECT_EQ(shots[0].text(28, 12, 16), "No Matches Exist");
  EXPECT_EQ(top_window, nullptr);
  EXPECT_STREQ(current_help_id, "OUTER");
}

TEST_F(PickListTest, ClickOnNameChoosesItAfterAQuarterSecond) {
  folders("F", 31);
  click(37, 9);  // page row 2, column 2: F08
  long long start = clock_monotonic_ms();
  EXPECT_EQ(pick_folder({}), "F08");
  EXPECT_GE(clock_monotonic_ms() - start, 250);
}

TEST_F(PickListTest, ClickBesideNamesBeepsAndDownWordScrolls) {
  NameSource source{{"ONE", "TWO", "SIX", "TEN", "FOUR", "FIVE"}};
  int beeps = console_beep_count();
  // Inside the help probe: a click on the empty cell after the sixth name,
  // handled by the key reader there; then Esc.
  at_help.push_back([] {
    click(25, 9);
    EXPECT_EQ(read_key(), MOUSE_WINDOW_ZONE);
    keyboard_queue_key(KEY_ESC);
  });
  EXPECT_EQ(pick_names(source, {KEY_F1}), "");
  EXPECT_EQ(console_beep_count() - beeps, 1);

  shots.clear();
  at_help.clear();
  folders("F", 31);
  at_help.push_back([] {
    click(68, 14);  // "Down" of the footer
    EXPECT_EQ(read_key(), MOUSE_WINDOW_ZONE);
    keyboard_queue_key(KEY_ENTER);
  });
  EXPECT_EQ(pick_folder({KEY_F1}), "F06");
}

TEST_F(PickListTest, OneColumnListOfNames) {
  // The resource pick list: left 32, top 5, width 14 (widened to 17),
  // height 14: one column of 12 rows.
  NameSource source;
  for (char c = 'A'; c <= 'M'; ++c) source.names.push_back(std::string(12, c));
  keys({KEY_END, KEY_F1, KEY_ENTER});
  char result[PICK_NAME_SIZE];
  pick_list(&source, result, 32, 5, 14, 14, 12, "Pick", first_name, next_name, nullptr,
            "GENPICK");
  EXPECT_STREQ(result, "MMMMMMMMMMMM");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].chr(32, 5), 0xDA);
  EXPECT_EQ(shots[0].chr(48, 18), 0xD9);
  // The 13th name is on row 13 of the list, below the page: the page is
  // redrawn with it on top.
  EXPECT_EQ(shots[0].text(35, 6, 12), std::string(12, 'M'));
  EXPECT_EQ(shots[0].attr(35, 6), SELECTED);
  EXPECT_EQ(shots[0].text(35, 7, 12), std::string(12, ' '));
}

}  // namespace
