// The memo editor: the text grid on its own (wrap, insert, deletions,
// movement, refusals), then the editor on the memory console with real
// memo files (layout, saving, deleting, alerts).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "test_support.h"
#include "ui/key_reader.h"
#include "ui/memo_editor.h"
#include "ui/memo_grid.h"
#include "ui/mouse_zones.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

constexpr int W = 55, LINES = 45;
constexpr int CTRL_B = 2, CTRL_D = 4, CTRL_T = 20, CTRL_Y = 25;

std::string rtrim(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

class MemoGridTest : public ::testing::Test {
 protected:
  MemoGrid g;
  void SetUp() override { ASSERT_EQ(memo_grid_open(&g, W, LINES, 18), 0); }
  void TearDown() override { memo_grid_close(&g); }
  // Loads the lines (each padded to the width) as a memo file would.
  void load(const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &line : lines) bytes += line + std::string(W - line.size(), ' ');
    memo_grid_load(&g, bytes.data(), (long)bytes.size());
  }
  void at(int row, int column) {
    g.row = row;
    g.column = column;
  }
  void press(const std::vector<int> &keys) {
    for (int k : keys) memo_grid_key(&g, k);
  }
  void type(const std::string &text) {
    for (char c : text) memo_grid_key(&g, (unsigned char)c);
  }
  std::string line(int i) const { return rtrim(std::string(memo_grid_line(&g, i), W)); }
  std::string cells() const { return std::string(g.cells, W * LINES); }
};

const std::string A49 = std::string(49, 'a');

struct WrapCase {
  const char *name;
  std::vector<std::string> before;
  int row, column, insert;
  std::string typed;
  std::vector<std::string> after;  // lines from 0; the rest blank
  int end_row, end_column;
};

TEST_F(MemoGridTest, WordWrap) {
  const WrapCase cases[] = {
      // 55 characters without a blank: the 55th lands in the last column
      // and the whole run moves to a line of its own.
      {"run of 55", {}, 0, 0, 0, std::string(55, 'r'), {"", std::string(55, 'r')}, 2, 0},
      // The last word reaches the last column: it moves to the front of a
      // next line with room, and the cursor follows it.
      {"word moves on", {A49, "next line"}, 0, 50, 0, "hello", {A49, "hello next line"}, 1, 5},
      // A next line that starts a paragraph is never merged into.
      {"paragraph", {A49, "    indented"}, 0, 50, 0, "hello", {A49, "hello", "    indented"}, 1, 5},
      {"no room", {A49, std::string(50, 'b')}, 0, 50, 0, "hello",
       {A49, "hello", std::string(50, 'b')}, 1, 5},
      // Insert pushes the last word out; the cursor stays where it typed.
      {"insert pushes", {"bbbbbbbbbb " + std::string(43, 'c'), "x"}, 0, 0, 1, "Z",
       {"Zbbbbbbbbbb", std::string(43, 'c') + " x"}, 0, 1},
      // A blank typed into the last column in insert mode opens a line before
      // a paragraph, else only moves on.
      {"blank before paragraph", {std::string(54, 'a'), "    para"}, 0, 54, 1, " ",
       {std::string(54, 'a'), "", "    para"}, 1, 0},
      {"blank before text", {std::string(54, 'a'), "text"}, 0, 54, 1, " ",
       {std::string(54, 'a'), "text"}, 1, 0},
      // Tab in insert mode types blanks up to the stop.
      {"tab inserts", {"The fox"}, 0, 1, 1, "\t", {"T   he fox"}, 0, 4},
  };
  for (const WrapCase &c : cases) {
    memo_grid_close(&g);
    ASSERT_EQ(memo_grid_open(&g, W, LINES, 18), 0);
    load(c.before);
    at(c.row, c.column);
    g.insert_mode = c.insert;
    type(c.typed);
    for (size_t i = 0; i <= c.after.size(); ++i)
      EXPECT_EQ(line((int)i), i < c.after.size() ? c.after[i] : "") << c.name << " line " << i;
    EXPECT_EQ(g.row, c.end_row) << c.name;
    EXPECT_EQ(g.column, c.end_column) << c.name;
    EXPECT_EQ(g.modified, c.before != c.after) << c.name;
  }
}

// Nothing is ever pushed off the end of the grid: such a key is refused
// and leaves grid and cursor exactly as they were.
TEST_F(MemoGridTest, RefusedKeysChangeNothing) {
  const std::string full = std::string(55, 'e');  // only a memo file fills the last cell
  const std::string text = std::string(54, 'e');
  struct Case {
    const char *name;
    std::string first_line, last_line;
    int row, column, insert, key;
  } cases[] = {
      {"last cell", "", text, 44, 54, 0, 'x'},
      {"full last line in insert mode", "", text, 44, 0, 1, 'x'},
      {"split while the last line holds text", "first", text, 0, 3, 1, KEY_ENTER},
      {"wrap needing a split while the last line holds text", std::string(54, 'a'), text, 0, 54,
       0, 'b'},
      {"split on the last line", "", "ab", 44, 2, 1, KEY_ENTER},
      {"wrap on the last line", "", full, 44, 0, 0, 'y'},
  };
  for (const Case &c : cases) {
    memo_grid_close(&g);
    ASSERT_EQ(memo_grid_open(&g, W, LINES, 18), 0);
    std::vector<std::string> lines(LINES);
    lines[0] = c.first_line;
    lines[44] = c.last_line;
    load(lines);
    at(c.row, c.column);
    g.insert_mode = c.insert;
    std::string before = cells();
    EXPECT_EQ(memo_grid_key(&g, c.key), MEMO_KEY_REFUSED) << c.name;
    EXPECT_EQ(cells(), before) << c.name;
    EXPECT_EQ(g.row, c.row) << c.name;
    EXPECT_EQ(g.column, c.column) << c.name;
    EXPECT_EQ(g.modified, 0) << c.name;
  }
}

const std::vector<std::string> TEXT = {
    "The quick brown fox", "jumps", "", "    over the dog", "x", std::string(55, 'z'),
};

TEST_F(MemoGridTest, CursorKeys) {
  struct Case {
    int row, column;
    std::vector<int> keys;
    int end_row, end_column;
  } cases[] = {
      {0, 54, {KEY_RIGHT}, 1, 0},
      {1, 0, {KEY_LEFT}, 0, 54},
      {0, 0, {KEY_LEFT, KEY_UP}, 0, 0},
      {44, 3, {KEY_DOWN}, 44, 3},
      {0, 7, {KEY_END}, 0, 19},
      {2, 7, {KEY_END}, 2, 0},
      {4, 7, {KEY_END}, 4, 0},  // the only character in column 0
      {5, 7, {KEY_END}, 5, 54},
      {0, 7, {KEY_HOME}, 0, 0},
      {0, 1, {KEY_TAB}, 0, 4},
      {0, 52, {KEY_TAB}, 1, 0},  // no stop left in the line: as Enter
      {0, 5, {KEY_ENTER}, 1, 0},
      {0, 9, {KEY_SHIFT_TAB}, 0, 8},
      {0, 8, {KEY_SHIFT_TAB}, 0, 4},
      {0, 4, {KEY_SHIFT_TAB}, 0, 0},
      {1, 2, {KEY_SHIFT_TAB}, 0, 52},
      {0, 2, {KEY_SHIFT_TAB}, 0, 2},
      {0, 0, {KEY_CTRL_RIGHT}, 0, 4},
      {0, 16, {KEY_CTRL_RIGHT}, 1, 0},  // across the line end
      {3, 13, {KEY_CTRL_RIGHT}, 4, 0},
      {5, 50, {KEY_CTRL_RIGHT}, 6, 0},  // the end of text
      {9, 3, {KEY_CTRL_RIGHT}, 9, 3},   // already past it
      {1, 0, {KEY_CTRL_LEFT}, 0, 16},
      {0, 6, {KEY_CTRL_LEFT}, 0, 4},
      {3, 4, {KEY_CTRL_LEFT}, 1, 0},
      {0, 4, {KEY_CTRL_LEFT, KEY_CTRL_LEFT}, 0, 0},
      {0, 3, {KEY_CTRL_END}, 6, 0},  // the line after the last with text
      {10, 5, {KEY_CTRL_END}, 11, 0},
      {30, 5, {KEY_CTRL_HOME}, 0, 0},
  };
  for (const Case &c : cases) {
    load(TEXT);
    at(c.row, c.column);
    press(c.keys);
    EXPECT_EQ(g.row, c.end_row) << c.row << "," << c.column << " key " << c.keys[0];
    EXPECT_EQ(g.column, c.end_column) << c.row << "," << c.column << " key " << c.keys[0];
    EXPECT_EQ(g.modified, 0);
    g.view_top = 0;
  }
}

TEST_F(MemoGridTest, ViewKeys) {
  at(0, 3);
  struct Step {
    int key, row, view_top;
  } steps[] = {
      {KEY_PGDN, 18, 18}, {KEY_PGDN, 27, 27}, {KEY_PGDN, 27, 27}, {KEY_PGUP, 9, 9},
      {KEY_PGUP, 0, 0},   {CTRL_B, 17, 0},    {KEY_DOWN, 18, 1},  {CTRL_T, 1, 1},
      {KEY_UP, 0, 0},     {KEY_CTRL_END, 1, 0},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(memo_grid_key(&g, s.key), MEMO_KEY_DONE);
    EXPECT_EQ(g.row, s.row) << s.key;
    EXPECT_EQ(g.view_top, s.view_top) << s.key;
    EXPECT_EQ(g.column, 3 * (s.key != KEY_CTRL_END)) << s.key;
  }
}

TEST_F(MemoGridTest, EditingKeys) {
  struct Case {
    int row, column, insert;
    std::vector<int> keys;
    std::vector<std::string> lines;  // lines 0.. afterwards
    int end_row, end_column, modified;
  } cases[] = {
      {0, 4, 0, {KEY_DEL}, {"The uick brown fox"}, 0, 4, 1},
      {0, 4, 0, {CTRL_D}, {"The brown fox"}, 0, 4, 1},
      {0, 3, 0, {CTRL_D}, {"Thequick brown fox"}, 0, 3, 1},  // only the blanks
      {1, 0, 0, {CTRL_Y}, {"The quick brown fox", "", "    over the dog", "x"}, 1, 0, 1},
      {9, 0, 0, {CTRL_Y}, {"The quick brown fox", "jumps"}, 9, 0, 0},  // below the text
      {0, 5, 0, {KEY_BACKSPACE}, {"The uick brown fox"}, 0, 4, 1},
      // From a line start: to the end of the line above; deleting a blank
      // there changes nothing.
      {1, 0, 0, {KEY_BACKSPACE}, {"The quick brown fox", "jumps"}, 0, 19, 0},
      {0, 9, 1, {KEY_ENTER}, {"The quick", " brown fox", "jumps"}, 1, 0, 1},
      {0, 0, 1, {'A', 'b'}, {"AbThe quick brown fox"}, 0, 2, 1},
      {0, 0, 0, {'A', 'b'}, {"Abe quick brown fox"}, 0, 2, 1},
  };
  for (const Case &c : cases) {
    memo_grid_close(&g);
    ASSERT_EQ(memo_grid_open(&g, W, LINES, 18), 0);
    load(TEXT);
    at(c.row, c.column);
    g.insert_mode = c.insert;
    press(c.keys);
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(line((int)i), c.lines[i]) << "key " << c.keys[0] << " line " << i;
    EXPECT_EQ(g.row, c.end_row) << c.keys[0];
    EXPECT_EQ(g.column, c.end_column) << c.keys[0];
    EXPECT_EQ(g.modified, c.modified) << c.keys[0];
  }
}

TEST_F(MemoGridTest, KeyResultsAndLoading) {
  EXPECT_EQ(memo_grid_key(&g, KEY_ESC), MEMO_KEY_LEAVE);
  EXPECT_EQ(memo_grid_key(&g, KEY_ALT_Q), MEMO_KEY_LEAVE);
  EXPECT_EQ(memo_grid_key(&g, KEY_F10), MEMO_KEY_LEAVE);
  for (int key : std::vector<int>{KEY_F8, KEY_F9, 197, 198}) EXPECT_EQ(memo_grid_key(&g, key), MEMO_KEY_IGNORED);
  for (int key : std::vector<int>{KEY_F2, KEY_ALT_T, 127, 1}) EXPECT_EQ(memo_grid_key(&g, key), MEMO_KEY_BEEP);
  EXPECT_EQ(memo_grid_key(&g, KEY_INS), MEMO_KEY_DONE);
  EXPECT_EQ(g.insert_mode, 1);
  // A file longer than the grid fills it and no more.
  std::string big(3000, 'q');
  memo_grid_load(&g, big.data(), (long)big.size());
  EXPECT_EQ(g.end_of_text, W * LINES);
  EXPECT_EQ(line(44), std::string(55, 'q'));
  // Sizes the editor refuses.
  MemoGrid other;
  EXPECT_EQ(memo_grid_open(&other, 100, 161, 18), -1);
  EXPECT_EQ(memo_grid_open(&other, 1, 10, 18), -1);
  EXPECT_EQ(other.cells, nullptr);
}

// Any sequence of keys, on any grid shape, keeps the cursor and view
// inside the grid and the end of text where the text ends.
TEST_F(MemoGridTest, RandomKeysKeepEveryInvariant) {
  const int keys[] = {'a', 'b', ' ', ' ', 'x', KEY_ENTER, KEY_TAB, KEY_SHIFT_TAB, KEY_LEFT,
                      KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN,
                      KEY_CTRL_HOME, KEY_CTRL_END, CTRL_T, CTRL_B, KEY_CTRL_LEFT, KEY_CTRL_RIGHT,
                      KEY_INS, KEY_DEL, KEY_BACKSPACE, CTRL_D, CTRL_Y};
  const int shapes[][3] = {{55, 45, 18}, {20, 3, 18}, {2, 1, 18}, {5, 30, 4}};
  unsigned seed = 12345;
  for (const auto &shape : shapes) {
    memo_grid_close(&g);
    ASSERT_EQ(memo_grid_open(&g, shape[0], shape[1], shape[2]), 0);
    long size = (long)shape[0] * shape[1];
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      memo_grid_key(&g, keys[(seed >> 16) % (sizeof keys / sizeof keys[0])]);
      ASSERT_TRUE(g.row >= 0 && g.row < g.lines && g.column >= 0 && g.column < g.width) << i;
      ASSERT_TRUE(g.view_top >= 0 && g.row >= g.view_top && g.row < g.view_top + g.view_rows)
          << i;
      long end = size;
      while (end > 0 && g.cells[end - 1] == ' ') --end;
      ASSERT_EQ(g.end_of_text, end) << i;
    }
  }
}

// The editor on the memory console -----------------------------------------

using Shot = ScreenShot;
std::vector<Shot> shots;
std::vector<std::function<void()>> at_help;
std::vector<int> after_capture;  // keys queued when a capture click is taken

void probe_viewer(const char *help_id) { record_help_shot(shots, at_help, help_id); }
const char *outer_help() { return "OUTER_PROVIDER"; }
void capture_zone(void *, const char *, int, int, int) {
  shots.push_back(take_screen_shot("(click)"));
  for (int k : after_capture) keyboard_queue_key(k);
}
// The next wait with no key queued (a message box) is ended by a click that
// captures the screen.
void arm_capture(const std::vector<int> &keys_after) {
  after_capture = keys_after;
  add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
  clock_advance_ms(600);
  mouse_feed_click(80, 1, 0);
}

class MemoEditorTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    help_viewer = probe_viewer;
    help_id_provider = outer_help;
    current_help_id = "TASKFORM";
    shots.clear();
    at_help.clear();
    after_capture.clear();
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    fault_reset();
    stop_memory_screen();
    remove_tree(dir);
  }
  std::string path(const char *name) { return dir + "/" + name + ".MMO"; }
  void write_memo(const char *name, const std::string &bytes) {
    write_file_bytes(path(name), std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
  std::string memo_bytes(const char *name) {
    std::vector<unsigned char> b = read_file_bytes(path(name));
    return std::string(b.begin(), b.end());
  }
  int edit(const char *name, const std::vector<int> &keys) {
    for (int k : keys) keyboard_queue_key(k);
    return edit_memo("Memo", dir.c_str(), name, "MMO", W, LINES);
  }
};

TEST_F(MemoEditorTest, HundredByteFileLayoutAndEscWithoutChange) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += (char)('A' + i % 26);
  write_memo("M1", bytes);
  // The 'Z' after Esc stays queued: no "Save Changes" question was asked.
  EXPECT_EQ(edit("M1", {KEY_F1, KEY_ESC, 'Z'}), 1);
  EXPECT_EQ(keyboard_key_waiting(), 1);
  keyboard_clear();
  ASSERT_EQ(shots.size(), 1u);
  const Shot &s = shots[0];
  EXPECT_EQ(s.help, "TEXTEDIT");
  // Window 10..66 by 3..22: one full line of 55 and 45 characters of the next.
  EXPECT_EQ(s.chr(10, 3), 0xDA);
  EXPECT_EQ(s.chr(66, 22), 0xD9);
  EXPECT_NE(s.text(10, 3, 57).find("Memo"), std::string::npos);
  EXPECT_EQ(s.text(11, 4, 55), bytes.substr(0, 55));
  EXPECT_EQ(s.text(11, 5, 55), bytes.substr(55) + std::string(10, ' '));
  EXPECT_EQ(s.text(11, 6, 55), std::string(55, ' '));
  EXPECT_EQ(s.cursor_column, 11);
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_shape, CURSOR_NORMAL);
  EXPECT_NE(s.row_text(25).find("<ESC> Quit"), std::string::npos);
  EXPECT_EQ(memo_bytes("M1"), bytes);
  EXPECT_STREQ(current_help_id, "TASKFORM");
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(MemoEditorTest, SavesTheGridCutAfterItsLastCharacter) {
  EXPECT_EQ(edit("M2", {'H', 'e', 'l', 'l', 'o', KEY_ENTER, 't', 'w', 'o', KEY_INS, KEY_F1,
                        KEY_ESC, 'Y'}),
            1);
  EXPECT_EQ(memo_bytes("M2"), "Hello" + std::string(50, ' ') + "two");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].cursor_shape, CURSOR_INSERT);
  EXPECT_EQ(shots[0].cursor_column, 14);
  EXPECT_EQ(shots[0].cursor_row, 5);
  EXPECT_EQ(shots[0].text(11, 5, 4), "two ");
}

TEST_F(MemoEditorTest, EmptiedMemoIsDeletedAndNeverCreated) {
  write_memo("M3", "abc");
  EXPECT_EQ(edit("M3", {CTRL_Y, KEY_ESC, 'N'}), 1);
  EXPECT_EQ(memo_bytes("M3"), "abc");
  EXPECT_EQ(edit("M3", {CTRL_Y, KEY_ESC, 'Y'}), 0);
  EXPECT_FALSE(file_exists(path("M3")));
  // Typed and rubbed out again: modified, blank, no file appears.
  EXPECT_EQ(edit("M3", {'a', KEY_BACKSPACE, KEY_ESC, 'Y'}), 0);
  EXPECT_FALSE(file_exists(path("M3")));
  EXPECT_EQ(keyboard_key_waiting(), 0);
}

TEST_F(MemoEditorTest, LastCellShowsEndOfDataEntry) {
  std::vector<int> keys = {KEY_PGDN, KEY_PGDN, CTRL_B};  // line 45
  for (int i = 0; i < 54; ++i) keys.push_back(KEY_RIGHT);
  keys.insert(keys.end(), {KEY_F1, 'x'});
  at_help.push_back([] { arm_capture({KEY_ESC}); });
  EXPECT_EQ(edit("M4", keys), 0);  // nothing changed: no question, no file
  EXPECT_FALSE(file_exists(path("M4")));
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].cursor_column, 65);
  EXPECT_EQ(shots[0].cursor_row, 21);
  EXPECT_EQ(shots[1].row_of("End of Data Entry..."), 12);  // alert at row 10
}

TEST_F(MemoEditorTest, ScrollingKeepsTheWindowInStep) {
  std::string bytes;
  for (int i = 0; i <= 20; ++i) {
    std::string line = "Line " + std::to_string(100 + i).substr(1);
    bytes += line + std::string(W - line.size(), ' ');
  }
  write_memo("M5", rtrim(bytes));
  std::vector<int> keys(20, KEY_DOWN);
  keys.insert(keys.end(), {'Q', KEY_F1, KEY_CTRL_HOME, KEY_F1, KEY_PGDN, KEY_F1, KEY_ESC, 'N'});
  EXPECT_EQ(edit("M5", keys), 1);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(rtrim(shots[0].text(11, 4, 55)), "Line 03");
  EXPECT_EQ(rtrim(shots[0].text(11, 21, 55)), "Qine 20");
  EXPECT_EQ(shots[0].cursor_row, 21);
  EXPECT_EQ(rtrim(shots[1].text(11, 4, 55)), "Line 00");
  EXPECT_EQ(rtrim(shots[1].text(11, 21, 55)), "Line 17");
  EXPECT_EQ(rtrim(shots[2].text(11, 4, 55)), "Line 18");
  EXPECT_EQ(rtrim(shots[2].text(11, 6, 55)), "Qine 20");
  EXPECT_EQ(rtrim(shots[2].text(11, 7, 55)), "");
  EXPECT_EQ(memo_bytes("M5"), rtrim(bytes));  // answered No
}

TEST_F(MemoEditorTest, RefusalsAndFailuresAreShown) {
  // Too big a grid: refused before anything is shown.
  arm_capture({});
  EXPECT_EQ(edit_memo("Memo", dir.c_str(), "M6", "MMO", 100, 161), 0);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].chr(10, 10), 0xDA);
  EXPECT_EQ(shots[0].row_of("File Size Error"), 12);
  EXPECT_STREQ(current_help_id, "TASKFORM");

  // A memo that another open holds is not edited (an empty grid saved over
  // it would lose it).
  shots.clear();
  write_memo("M7", "keep");
  int held = file_open(dir.c_str(), "M7.MMO", OPEN_UPDATE);
  ASSERT_GE(held, 0);
  arm_capture({});
  EXPECT_EQ(edit("M7", {}), 1);
  file_close(held);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].row_of("Cannot Open Memo - File In Use Or Disk Error"), 12);
  EXPECT_EQ(memo_bytes("M7"), "keep");

  // A failed write says so instead of passing for saved.
  shots.clear();
  at_help.push_back([] {
    fault_fail_nth_write(1);
    arm_capture({});
  });
  EXPECT_EQ(edit("M8", {'a', KEY_F1, KEY_ESC, 'Y'}), 0);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1].row_of("Disk Write Error - Changes Not Saved"), 12);

  // A write that fails while an existing memo is saved (a full disk) leaves
  // the memo on disk as it was, and no scratch file behind.
  shots.clear();
  write_memo("M10", "old text");
  at_help.push_back([] {
    fault_fail_nth_write(1);
    arm_capture({});
  });
  EXPECT_EQ(edit("M10", {'N', 'E', 'W', KEY_F1, KEY_ESC, 'Y'}), 1);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1].row_of("Disk Write Error - Changes Not Saved"), 12);
  EXPECT_EQ(memo_bytes("M10"), "old text");
  EXPECT_FALSE(file_exists(dir + "/M10.$$$"));
  // Saved for real, the new text replaces the old whole.
  EXPECT_EQ(edit("M10", {'N', 'E', 'W', KEY_ESC, 'Y'}), 1);
  EXPECT_EQ(memo_bytes("M10"), "NEW text");
}

TEST_F(MemoEditorTest, StopSignalKeepsWhatWasTyped) {
  at_help.push_back([] { shutdown_requested = 1; });
  EXPECT_EQ(edit("M9", {'a', 'b', KEY_F1}), 1);
  EXPECT_EQ(memo_bytes("M9"), "ab");
}

}  // namespace
