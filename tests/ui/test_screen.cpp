// Screen, window stack, frames, prompt and key-help lines on the memory
// console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

// Checks the text-mode screen layer by running it on an in-memory console and reading back cells,
// colours, cursor and text area. Each test starts from a fresh colour screen with a mouse, and
// those that need monochrome or no mouse stop it and start another. Restoring is tested by copying
// the whole cell buffer before an action and comparing it afterwards. Screen rows and columns
// count from 1, while indexes into the buffer and into row strings count from 0. Globals such as
// top_window, key_help_zones and f6_accepts are shared with the code under test, so the fixture
// must start and stop around them.
std::vector<uint16_t> snapshot() { return {video_buffer, video_buffer + SCREEN_CELLS}; }

std::string row_text(int row, int column, int length) {
  return console_row_text(row).substr(column - 1, length);
}

// Flat copy of a MouseZone that can be compared as a value. One y is enough because key-help zones
// are one row high, and repeat records whether the zone's callback is repeat_zone_key.
struct ZoneSeen {
  int x1, x2, y, key;
  bool repeat;
  bool operator==(const ZoneSeen &o) const {
    return x1 == o.x1 && x2 == o.x2 && y == o.y && key == o.key && repeat == o.repeat;
  }
};

// Follows the next pointers from key_help_zones and keeps that order, so index 0 is the zone added
// last, the rightmost label on the line.
std::vector<ZoneSeen> key_help_list() {
  std::vector<ZoneSeen> out;
  for (MouseZone *z = key_help_zones; z; z = z->next) {
    // Only y1 is copied below, so a zone taller than one row would otherwise go unnoticed.
    EXPECT_EQ(z->y1, z->y2);
    out.push_back({z->x1, z->x2, z->y1, z->key, z->callback == repeat_zone_key});
  }
  return out;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { start(2, true); }
  // Also called from inside tests, after TearDown, to change mode or mouse. It sets f6_accepts
  // back to 1, so a test that wants 0 must assign it after this call.
  void start(int mode, bool mouse) {
    f6_accepts = 1;
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(mouse, mode));
  }
  // Tests that call this themselves must call start again, because the framework runs it once more
  // when the test ends.
  void TearDown() override {
    stop_memory_screen();
    f6_accepts = 1;
  }
};

TEST_F(ScreenTest, DesktopAndSchemesInColour) {
  // A cell holds the attribute in its high byte and the character in its low byte: 0x1BB0 is
  // character 0xB0 in attribute 0x1B.
  for (int i = 0; i < SCREEN_CELLS; i++) ASSERT_EQ(video_buffer[i], 0x1BB0) << i;
  EXPECT_EQ(current_scheme, 1);
  EXPECT_EQ(base_scheme, 1);
  EXPECT_EQ(scheme_attr(4), 0x1E);
  EXPECT_EQ(scheme_attr(6), 0x5E);
  EXPECT_EQ(get_cursor_shape(), CURSOR_NORMAL);
  // A fill character 0 leaves the screen as it is.
  put_cell('Q', 3, 3);
  fill_desktop(2, 0);
  EXPECT_EQ(console_cell_char(3, 3), 'Q');

  ASSERT_EQ(open_window(10, 5, 30, 10, 4, 1), 0);
  EXPECT_EQ(console_cell_attr(10, 5), 0x4E);   // frame: column 1 on column 0
  EXPECT_EQ(console_cell_attr(15, 7), 0x4E);   // inside cleared in column 4
  EXPECT_EQ(con_getattr(), 0x4E);
}

TEST_F(ScreenTest, MonochromeUsesRowZeroForEveryScheme) {
  // SetUp has already started the colour screen, so it has to be stopped before mode 0 can be
  // started.
  TearDown();
  start(0, false);
  EXPECT_EQ(current_scheme, 0);
  EXPECT_EQ(console_cell_attr(1, 1), 0x07);
  ASSERT_EQ(open_window(10, 5, 30, 10, 4, 1), 0);
  EXPECT_EQ(current_scheme, 0);
  EXPECT_EQ(console_cell_attr(10, 5), 0x07);
  EXPECT_EQ(console_cell_char(10, 5), 0xDA);
  EXPECT_EQ(console_cell_attr(15, 7), 0x0F);
  EXPECT_EQ(scheme_attr(6), 0x70);  // selection bar: reverse video
  set_color_scheme(7);
  EXPECT_EQ(current_scheme, 0);
}

TEST_F(ScreenTest, RequestsPastTheEdgesAreShiftedNotCut) {
  // A window that runs over the edge moves as a whole: columns 70-85 are 5 too far right and
  // become 65-80. A popup first gains one column and one row for its shadow, so 60-80 needs column
  // 81 and moves to 59-80, with the frame itself ending at 79.
  struct Case {
    bool popup;
    int left, top, right, bottom;
    int want_left, want_top, want_right, want_bottom;
  } cases[] = {
      {false, 70, 5, 85, 10, 65, 5, 80, 10},
      {false, 5, 20, 20, 27, 5, 18, 20, 25},
      {true, 60, 5, 80, 10, 59, 5, 80, 11},  // the shadow reached column 81
      {true, 10, 20, 30, 25, 10, 19, 31, 25},
  };
  for (const Case &c : cases) {
    int status = c.popup ? open_popup(c.left, c.top, c.right, c.bottom, 2, 1)
                         : open_window(c.left, c.top, c.right, c.bottom, 2, 1);
    ASSERT_EQ(status, 0);
    Window *w = top_window;
    EXPECT_EQ(w->left, c.want_left);
    EXPECT_EQ(w->top, c.want_top);
    EXPECT_EQ(w->right, c.want_right);
    EXPECT_EQ(w->bottom, c.want_bottom);
    // width leaves out the shadow: the popup requested at 60-80 has width 21, although left 59 to
    // right 80 spans 22 columns.
    EXPECT_EQ(w->width, c.right - c.left + 1);
    // right and bottom of a popup are the shadow's column and row, so its frame corners lie one
    // cell further in.
    int frame_right = c.want_right - (c.popup ? 1 : 0);
    int frame_bottom = c.want_bottom - (c.popup ? 1 : 0);
    EXPECT_EQ(console_cell_char(c.want_left, c.want_top), 0xDA);
    EXPECT_EQ(console_cell_char(frame_right, c.want_top), 0xBF);
    EXPECT_EQ(console_cell_char(frame_right, frame_bottom), 0xD9);
    close_window();
  }
}

TEST_F(ScreenTest, PopupShadowChangesOnlyAttributes) {
  std::vector<uint16_t> before = snapshot();
  ASSERT_EQ(open_popup(10, 5, 30, 10, 2, 1), 0);
  // The shadow is shifted one cell right and down from the frame at 10-30 by 5-10. It therefore
  // covers row 11 from column 11 to 31, and column 31 from row 6 down.
  for (int c = 11; c <= 31; c++) {
    EXPECT_EQ(console_cell_attr(c, 11), 0x07) << c;
    // Row 11 starts at index 10 * 80. Masking with 0xFF compares the characters alone, since the
    // attributes are meant to differ.
    EXPECT_EQ(video_buffer[10 * 80 + c - 1] & 0xFF, before[10 * 80 + c - 1] & 0xFF) << c;
  }
  for (int r = 6; r <= 10; r++) EXPECT_EQ(console_cell_attr(31, r), 0x07) << r;
  EXPECT_EQ(console_cell_attr(10, 11), 0x1B);  // left of the shadow row: untouched
  EXPECT_EQ(console_cell_attr(31, 5), 0x1B);   // above the shadow column
  int left, top, right, bottom;
  // A popup's text area lies inside its frame, one cell in on each side. A window from open_window
  // starts with the text area equal to the whole frame box.
  con_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 11);
  EXPECT_EQ(top, 6);
  EXPECT_EQ(right, 29);
  EXPECT_EQ(bottom, 9);
}

TEST_F(ScreenTest, NestedWindowsRestoreEverything) {
  // Puts text on row 25, so that the popup's shadow there covers something that closing must bring
  // back.
  set_key_help(KEY_HELP_MENU);
  con_gotoxy(7, 4);
  con_textattr(0x3A);
  set_cursor_shape(CURSOR_INSERT);
  std::vector<uint16_t> s0 = snapshot();
  int scheme0 = current_scheme;

  ASSERT_EQ(open_popup(5, 18, 60, 24, 2, 1), 0);  // shadow row 25: the key-help line
  EXPECT_NE(snapshot(), s0);
  set_window_title(" First ");
  con_gotoxy(3, 2);
  set_cursor_shape(CURSOR_HIDDEN);
  // Taken after the title, cursor position and shape are set, because closing the upper window
  // must return to this state and not to the popup as it was first opened.
  std::vector<uint16_t> s1 = snapshot();
  int attr1 = con_getattr();

  ASSERT_EQ(open_window(30, 8, 79, 22, 3, 1), 0);
  set_window_title("Second");
  set_window_footer("Esc", 1);
  // The result is 1 while another window is still open below and 0 once the last one is gone.
  EXPECT_EQ(close_window(), 1);
  EXPECT_EQ(snapshot(), s1);
  EXPECT_EQ(con_getattr(), attr1);
  EXPECT_EQ(get_cursor_shape(), CURSOR_HIDDEN);
  EXPECT_EQ(con_wherex(), 3);
  EXPECT_EQ(con_wherey(), 2);

  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(snapshot(), s0);
  EXPECT_EQ(con_getattr(), 0x3A);
  EXPECT_EQ(current_scheme, scheme0);
  EXPECT_EQ(get_cursor_shape(), CURSOR_INSERT);
  EXPECT_EQ(con_wherex(), 7);
  EXPECT_EQ(con_wherey(), 4);
  EXPECT_EQ(top_window, nullptr);
  EXPECT_EQ(close_window(), 0);  // nothing open: nothing happens
  EXPECT_EQ(snapshot(), s0);
}

TEST_F(ScreenTest, UnsavedWindowStaysOnScreenAfterClosing) {
  // The final 0 opens the window without saving the cells under it, so closing has nothing to put
  // back.
  ASSERT_EQ(open_window(10, 5, 30, 10, 2, 0), 0);
  std::vector<uint16_t> drawn = snapshot();
  close_window();
  EXPECT_EQ(snapshot(), drawn);
}

TEST_F(ScreenTest, FrameStyles) {
  // Styles 1 and 2 select the single and double line characters. The other values tried, '*' and '
  // ', are themselves used as the character for every side and corner.
  struct Case {
    int style;
    unsigned char tl, h, tr, v, bl, br;
  } cases[] = {
      {1, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
      {2, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
      {'*', '*', '*', '*', '*', '*', '*'},
      {' ', ' ', ' ', ' ', ' ', ' ', ' '},
  };
  for (const Case &c : cases) {
    set_frame_style(c.style);
    // A text attribute no frame should have: if draw_frame used the current one instead of
    // scheme_attr(1), the last check in the loop would fail.
    con_textattr(0x00);
    draw_frame(3, 4, 12, 9);
    EXPECT_EQ(console_cell_char(3, 4), c.tl) << c.style;
    EXPECT_EQ(console_cell_char(7, 4), c.h) << c.style;
    EXPECT_EQ(console_cell_char(7, 9), c.h) << c.style;
    EXPECT_EQ(console_cell_char(12, 4), c.tr) << c.style;
    EXPECT_EQ(console_cell_char(3, 6), c.v) << c.style;
    EXPECT_EQ(console_cell_char(12, 6), c.v) << c.style;
    EXPECT_EQ(console_cell_char(3, 9), c.bl) << c.style;
    EXPECT_EQ(console_cell_char(12, 9), c.br) << c.style;
    EXPECT_EQ(console_cell_char(7, 6), 0xB0) << c.style;  // inside untouched
    EXPECT_EQ(console_cell_attr(3, 4), scheme_attr(1));
  }
}

TEST_F(ScreenTest, TitleAndFooterSitOnTheFrame) {
  ASSERT_EQ(open_popup(10, 5, 29, 10, 1, 1), 0);  // width 20 without the shadow
  set_window_title("Title");
  EXPECT_EQ(row_text(5, 17, 5), "Title");  // 10 + (20 - 5 + 2) / 2 - 1
  EXPECT_EQ(console_cell_attr(17, 5), 0x1F);
  EXPECT_EQ(con_getattr(), 0x1F);
  set_window_footer("Foot", 1);
  EXPECT_EQ(row_text(10, 24, 4), "Foot");  // last letter two left of the corner
  EXPECT_EQ(console_cell_char(28, 10), 0xC4);
  EXPECT_EQ(console_cell_char(29, 10), 0xD9);
  // The second argument 1 sets the top bit of the attribute, the blink bit in text mode: 0x1F
  // becomes 0x9F.
  EXPECT_EQ(console_cell_attr(24, 10), 0x9F);
  set_window_footer("Done", 0);
  EXPECT_EQ(console_cell_attr(24, 10), 0x1F);
  // Texts longer than the window stay between its corners.
  set_window_title("A title much longer than the window");
  set_window_footer("A footer much longer than the window", 0);
  // Row 5 carries the title and row 10 the footer. Column 9 must still show the desktop, and
  // columns 10 and 29 the corners.
  for (int row : {5, 10}) {
    EXPECT_EQ(console_cell_char(9, row), 0xB0);
    EXPECT_EQ(console_cell_char(10, row), row == 5 ? 0xDA : 0xC0);
    EXPECT_EQ(console_cell_char(29, row), row == 5 ? 0xBF : 0xD9);
  }
  EXPECT_EQ(console_cell_char(30, 5), 0xB0);
}

TEST_F(ScreenTest, ExplodeEndsWithTheSameFrame) {
  ASSERT_EQ(open_window(20, 6, 60, 20, 2, 1), 0);
  // Drawn without the animation first, as the reference for the exploding window.
  std::vector<uint16_t> plain = snapshot();
  close_window();
  set_explode(1);
  long long start = clock_monotonic_ms();
  ASSERT_EQ(open_window(20, 6, 60, 20, 2, 1), 0);
  EXPECT_GE(clock_monotonic_ms() - start, 5 * 18);  // 19 growth steps of 5 ms
  for (int r = 6; r <= 20; r++)
    for (int c = 20; c <= 60; c++) {
      int i = (r - 1) * 80 + c - 1;
      ASSERT_EQ(video_buffer[i] & 0xFF, plain[i] & 0xFF) << c << "," << r;
      // Frame cells must match in colour as well; inside the window only the characters are
      // compared.
      if (r == 6 || r == 20 || c == 20 || c == 60) {
        ASSERT_EQ(video_buffer[i], plain[i]);
      }
    }
  EXPECT_EQ(console_cell_char(19, 10), 0xB0);  // nothing outside the window
  close_window();
  // Windows smaller than the first ring still end with their frame.
  struct Small {
    int left, top, right, bottom;
  } smalls[] = {{10, 10, 12, 11}, {10, 10, 11, 11}, {30, 5, 33, 7}};
  for (const Small &s : smalls) {
    ASSERT_EQ(open_window(s.left, s.top, s.right, s.bottom, 2, 1), 0);
    EXPECT_EQ(console_cell_char(s.left, s.top), 0xDA);
    EXPECT_EQ(console_cell_char(s.right, s.bottom), 0xD9);
    EXPECT_EQ(console_cell_char(s.right + 1, s.top), 0xB0);
    close_window();
  }
  // Crossed sides: the animation has nowhere to grow and must still end.
  ASSERT_EQ(open_window(30, 10, 25, 12, 2, 1), 0);
  close_window();
  ASSERT_EQ(open_popup(30, 12, 40, 10, 2, 1), 0);
  close_window();
  EXPECT_EQ(console_cell_char(24, 11), 0xB0);
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(ScreenTest, TextAreasInsetsAndScrolling) {
  int l, t, r, b;
  ASSERT_EQ(open_window(1, 6, 80, 24, 1, 1), 0);
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 6, 80, 24}));
  // The text area loses no columns and three rows at the top, and its bottom moves up by one: 6-24
  // becomes 9-23. The call with (1, 1) further down also raises the bottom by one, from 12 to 11.
  inset_window(0, 3);  // the browsers' list rows
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 9, 80, 23}));
  ASSERT_EQ(open_window(10, 10, 20, 15, 2, 1), 0);
  close_window();
  con_get_window(&l, &t, &r, &b);  // the inset survives a window above it
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 9, 80, 23}));
  close_window();

  ASSERT_EQ(open_window(10, 5, 30, 12, 1, 1), 0);
  inset_window(1, 1);  // the forms
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({11, 6, 29, 11}));
  // Positions count from the frame and not from the inset text area: column 2, row 2 of a window
  // at (10, 5) is screen column 11, row 6.
  put_text(2, 2, "row one");
  put_text(2, 3, "row two");
  // Argument 1 moves the text up, which loses "row one" and leaves a blank row; 0 moves it down
  // again. Both act on the text area alone.
  scroll_window(1);
  EXPECT_EQ(row_text(6, 11, 7), "row two");
  EXPECT_EQ(row_text(7, 11, 7), "       ");
  EXPECT_EQ(console_cell_char(10, 6), 0xB3);  // the frame does not move
  scroll_window(0);
  EXPECT_EQ(row_text(6, 11, 7), "       ");
  EXPECT_EQ(row_text(7, 11, 7), "row two");
}

TEST_F(ScreenTest, PutTextIsRelativeToTheWindowFrame) {
  put_text(5, 2, "abc");  // no window: screen coordinates
  EXPECT_EQ(row_text(2, 5, 3), "abc");
  ASSERT_EQ(open_window(10, 5, 30, 12, 1, 1), 0);
  con_textattr(0x4F);
  int x = con_wherex(), y = con_wherey();
  put_text(1, 1, "XY");
  EXPECT_EQ(row_text(5, 10, 2), "XY");
  EXPECT_EQ(console_cell_attr(10, 5), 0x4F);
  EXPECT_EQ(con_wherex(), x);
  EXPECT_EQ(con_wherey(), y);
  put_text(69, 1, "cut at the edge");  // beyond column 80 nothing is written
  // Column 69 of a window starting at 10 is screen column 10 + 69 - 1 = 78, which leaves room for
  // three letters. The next check shows that the rest does not wrap to the following row.
  EXPECT_EQ(row_text(5, 78, 3), "cut");
  EXPECT_EQ(row_text(6, 1, 3), "\xB0\xB0\xB0");
}

TEST_F(ScreenTest, PromptLineRowsAndColours) {
  ASSERT_EQ(open_window(10, 5, 30, 12, 2, 1), 0);
  // Position, attribute and text area belong to the open window, and the prompt must leave them
  // alone although it writes on row 25, outside that window.
  con_gotoxy(4, 3);
  int attr = con_getattr();
  show_prompt_line("Hello");
  EXPECT_EQ(row_text(25, 38, 5), "Hello");  // column 40 - 5 / 2
  EXPECT_EQ(console_cell_attr(1, 25), 0x5E);
  EXPECT_EQ(console_cell_char(80, 25), ' ');
  EXPECT_EQ(console_cell_attr(80, 25), 0x5E);
  EXPECT_EQ(con_getattr(), attr);
  EXPECT_EQ(con_wherex(), 4);
  EXPECT_EQ(con_wherey(), 3);
  int l, t, r, b;
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 10);

  // On row 4 the prompt looks different: text starts at column 3 instead of being centred, the bar
  // runs from column 2 to 79, and the colour is 0x1B.
  set_prompt_row(4);
  show_prompt_line("Describe");
  EXPECT_EQ(row_text(4, 3, 8), "Describe");
  EXPECT_EQ(console_cell_attr(2, 4), 0x1B);
  EXPECT_EQ(console_cell_char(1, 4), 0xB0);
  EXPECT_EQ(console_cell_char(80, 4), 0xB0);
  EXPECT_EQ(console_cell_char(79, 4), ' ');

  TearDown();
  start(0, false);
  set_prompt_row(4);
  show_prompt_line("Mono");
  EXPECT_EQ(console_cell_attr(3, 4), 0x0F);
}

TEST_F(ScreenTest, KeyHelpMinusOneBeforeAnyModeDoesNothing) {
  std::vector<uint16_t> before = snapshot();
  // KEY_HELP_NONE asks for the last mode to be shown again. With no earlier mode there is nothing
  // to draw and no zone to add.
  set_key_help(KEY_HELP_NONE);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(key_help_zones, nullptr);
  EXPECT_EQ(key_help_mode, KEY_HELP_NONE);
}

TEST_F(ScreenTest, KeyHelpMenuZonesAndRedisplay) {
  set_key_help(KEY_HELP_MENU);
  EXPECT_EQ(row_text(25, 28, 25), "<Enter> Select, <F1> Help");
  // The text has 25 characters and starts at column 40 - 25 / 2 = 28. The Enter zone takes in the
  // comma after its label, hence 42 and not 41; the last label has no comma and ends at 52.
  std::vector<ZoneSeen> want = {{44, 52, 25, KEY_F1, false}, {28, 42, 25, KEY_ENTER, false}};
  EXPECT_EQ(key_help_list(), want);
  show_prompt_line("something else");
  set_key_help(KEY_HELP_NONE);  // the last mode again, zones not doubled
  EXPECT_EQ(row_text(25, 28, 25), "<Enter> Select, <F1> Help");
  EXPECT_EQ(key_help_list(), want);
  EXPECT_EQ(key_help_mode, KEY_HELP_MENU);
}

TEST_F(ScreenTest, KeyHelpTextVariants) {
  // Without a mouse no zones are made, and some modes show a different text. f6 decides whether
  // Accept is offered on F6 or on Enter. Mode 3 names no single keys to click, so it has no zones
  // even with a mouse.
  struct Case {
    int mode;
    bool mouse;
    int f6;
    const char *text;
    size_t zones;
  } cases[] = {
      {0, false, 1, "<Ctrl K> Aux, <Enter> Select, <F1> Help, <F8> Dial, <F10> Memo, <Esc> Exit", 0},
      {0, true, 1, "Help, Aux, Tag, Up, Dn, PgUp, PgDn, Top, End, Mdfy, Dial, Memo, Add, Del, Quit", 15},
      {1, true, 0, "<F1> Help, <F2> Select, <F8> Dial, <F10> Memo, <Enter> Accept, <ESC> Quit", 6},
      {1, true, 1, "<F1> Help, <F2> Select, <F8> Dial, <F10> Memo, <F6> Accept, <ESC> Quit", 6},
      {3, true, 1, "Hit Key or Select With Mouse (ESC to exit)", 0},
      {5, true, 1, "<F1> Help, <ESC> Quit", 2},
      {6, false, 0, "<F1> Help, <RET> Accept, <ESC> Quit", 0},
      {6, true, 1, "<F1> Help, <F6> Accept, <ESC> Quit", 3},
      {7, false, 1, "<F1> Help, <ESC> Quit", 0},
      {7, true, 1, "<F1> Help, <ESC> Quit, Goto, +Month, -Month, +Year, -Year", 7},
      {8, false, 1, "<Enter> Select, <F1> Help, <F8> Dial, <F10> Calendar, <Esc> Exit", 0},
      {8, true, 1, "Help, Dial, Cal, Up, Dn, PgUp, PgDn, Top, End, Modify, Add, Del, Quit", 13},
      {9, true, 0, "<F1> Help, <F2> Select, <F8> Dial, <F10> Calendar, <Enter> Accept, <ESC> Quit", 6},
      {9, false, 1, "<F1> Help, <F2> Select, <F8> Dial, <F10> Calendar, <F6> Accept, <ESC> Quit", 0},
  };
  for (const Case &c : cases) {
    // A restart for each case keeps the zones and mode of the previous one out of the count.
    TearDown();
    start(2, c.mouse);
    f6_accepts = c.f6;
    set_key_help(c.mode);
    int length = (int)strlen(c.text);
    std::string line = console_row_text(25);
    // Column 40 - length / 2, less 1 for the string index: a text of 21 characters starts at
    // column 30, index 29.
    EXPECT_EQ(line.substr(40 - length / 2 - 1, length), c.text) << c.mode;
    EXPECT_EQ(key_help_list().size(), c.zones) << c.mode << " mouse " << c.mouse;
  }
}

TEST_F(ScreenTest, KeyHelpZoneTables) {
  set_key_help(KEY_HELP_BROWSER);
  std::vector<ZoneSeen> zones = key_help_list();
  ASSERT_EQ(zones.size(), 15u);
  // Newest first: the list runs from Quit back to Help.
  EXPECT_EQ(zones.back(), (ZoneSeen{1, 5, 25, KEY_F1, false}));
  // 14 - n picks the label numbered n from the left, counting from 0, because the list runs
  // backwards: 14 - 2 is Tag.
  EXPECT_EQ(zones[14 - 2], (ZoneSeen{12, 15, 25, 'T', false}));
  EXPECT_EQ(zones[14 - 3], (ZoneSeen{17, 19, 25, KEY_UP, true}));
  EXPECT_EQ(zones[14 - 4], (ZoneSeen{21, 23, 25, KEY_DOWN, true}));
  EXPECT_EQ(zones[14 - 10], (ZoneSeen{53, 57, 25, KEY_F8, false}));
  EXPECT_EQ(zones.front(), (ZoneSeen{75, 78, 25, KEY_ESC, false}));

  f6_accepts = 0;
  // Six zones and not 21: setting a mode replaces the zones of the one before. With f6_accepts at
  // 0 the Accept zone sends KEY_ENTER.
  set_key_help(KEY_HELP_RESOURCE_FORM);
  zones = key_help_list();
  ASSERT_EQ(zones.size(), 6u);
  EXPECT_EQ(zones.back(), (ZoneSeen{2, 11, 25, KEY_F1, false}));
  EXPECT_EQ(zones[1], (ZoneSeen{53, 67, 25, KEY_ENTER, false}));

  set_key_help(KEY_HELP_CALENDAR);
  zones = key_help_list();
  ASSERT_EQ(zones.size(), 7u);
  EXPECT_EQ(zones[4], (ZoneSeen{35, 39, 25, 'G', false}));
  EXPECT_EQ(zones[0], (ZoneSeen{64, 68, 25, KEY_CTRL_PGUP, false}));
}

TEST_F(ScreenTest, WholeScreenDrawingSavesAndRestores) {
  ASSERT_EQ(open_window(10, 5, 30, 12, 3, 1), 0);
  con_gotoxy(5, 2);
  con_textattr(0x21);
  set_cursor_shape(CURSOR_INSERT);
  begin_screen_draw();
  EXPECT_EQ(screen_drawing, 1);
  EXPECT_EQ(current_scheme, base_scheme);
  int l, t, r, b;
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 1, 80, 25}));
  // Changes cursor and colour between the two begin calls. If the second call saved the state
  // again, these values would come back at the end instead of the window's own.
  set_cursor_shape(CURSOR_HIDDEN);
  con_textattr(0x70);
  begin_screen_draw();  // as a message window closing in between does
  // One end call closes the drawing however often it was begun; the calls are not counted.
  end_screen_draw();
  EXPECT_EQ(screen_drawing, 0);
  EXPECT_EQ(current_scheme, 3);
  EXPECT_EQ(con_getattr(), 0x21);
  EXPECT_EQ(get_cursor_shape(), CURSOR_INSERT);
  EXPECT_EQ(con_wherex(), 5);
  EXPECT_EQ(con_wherey(), 2);
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 10);
}

TEST_F(ScreenTest, TitledBoxClearsItsInside) {
  set_color_scheme(2);
  draw_titled_box(10, 5, 40, 12, "Page", 1);
  EXPECT_EQ(row_text(5, 23, 4), "Page");  // (10 + 40) / 2 - 4 / 2
  EXPECT_EQ(console_cell_char(10, 5), 0xDA);
  EXPECT_EQ(console_cell_char(20, 8), ' ');
  EXPECT_EQ(console_cell_char(41, 8), 0xB0);
  int l, t, r, b;
  // The box is drawn without opening a window, and the text area afterwards is the whole screen,
  // not the inside of the box.
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 1, 80, 25}));
}

TEST_F(ScreenTest, CursorShapeAndDoubleBeep) {
  set_cursor_shape(CURSOR_HIDDEN);
  int column, row, shape;
  // Asks the console itself for the shape, so the test shows that the setting arrived there.
  console_cursor(&column, &row, &shape);
  EXPECT_EQ(shape, CURSOR_HIDDEN);
  int beeps = console_beep_count();
  long long start = clock_monotonic_ms();
  double_beep();
  EXPECT_EQ(console_beep_count() - beeps, 2);
  // An exact time can be expected only from a clock that does not run on by itself during the
  // test.
  EXPECT_EQ(clock_monotonic_ms() - start, 33);
}

}  // namespace
