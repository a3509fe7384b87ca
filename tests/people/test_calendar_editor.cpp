// The calendar month editor on the memory console: the month grid, day
// marks, the hours entry, moving between months and years, creating years,
// the save question, clicks, and a save that cannot be written.
#include <cstring>
#include <string>
#include <vector>

#include "people/screens/calendar_editor.h"
#include "people/screens/personnel_commands.h"
#include "people_fixture.h"

namespace {

class Editor : public PeopleScreenTest {
 protected:
  // The day number and the value line of a day cell: grid column c (0 =
  // Monday) starts at screen column 12 + c * 8 + 1, week row r at row 7 + 3r.
  static std::string cell_day(const ScreenShot &shot, int column, int week) {
    return shot.text(13 + column * 8, 7 + week * 3, 7);
  }
  static std::string cell_value(const ScreenShot &shot, int column, int week) {
    return shot.text(13 + column * 8, 8 + week * 3, 7);
  }
  int stored(int head, int month, int day, int full_year) {
    CalendarYear year;
    if (calendar_find_year(&calendar, head, full_year, &year) < 0) return -1;
    return calendar_day_bytes(&year)[calendar_day_index(month, day)];
  }
  void company(const Keys &first, const std::vector<Keys> &later = {}) {
    script(first, later);
    company_calendar();
  }
};

TEST_F(Editor, JanuaryOfTheCompanyYearIsDrawnWithTheCursorOnThe1st) {
  company({KEY_F1, KEY_ESC});
  ASSERT_EQ(shots.size(), 1u);
  const ScreenShot &shot = shots[0];
  EXPECT_EQ(shot.help, "CAL_HELP");
  EXPECT_EQ(shot.text(13, 2, 2), "20");
  EXPECT_EQ(shot.text(66, 2, 2), "26");
  EXPECT_EQ(shot.text(32, 2, 14), "J A N U A R Y ");
  EXPECT_EQ(shot.text(13, 3, 21), "Organization Calendar");
  EXPECT_EQ(shot.text(15, 5, 3), "Mon");
  // 1 January 2026 is a Thursday: three shaded cells before it.
  EXPECT_EQ(shot.chr(13, 7), 177);
  EXPECT_EQ(shot.chr(29, 8), 177);
  EXPECT_EQ(cell_day(shot, 3, 0), "      1");
  EXPECT_EQ(cell_value(shot, 3, 0), "[ 8.0 ]");
  EXPECT_EQ(cell_value(shot, 4, 0), "  8.0  ");
  EXPECT_EQ(cell_value(shot, 5, 0), " WKEND ");
  EXPECT_EQ(shot.attr(13 + 5 * 8, 8) & 0x0F, 5);  // non-working labels are magenta
  EXPECT_EQ(cell_day(shot, 5, 4), "     31");
  EXPECT_EQ(shot.row_text(25).find("Goto") != std::string::npos, true);
  EXPECT_EQ(top_window, nullptr);
  EXPECT_EQ(current_help_id, nullptr);
}

TEST_F(Editor, HoursEntryStoresTenthsAndBeepsAtWhatItRefuses) {
  int beeps = console_beep_count();
  // 1 Jan: 7.5; 2 Jan: 24.5 beeps, "." beeps, then 0; 5 Jan: Enter, 24.
  company(Keys{'7', '.', '5', KEY_RIGHT} + text("24.5") + Keys{KEY_ENTER} + text(".") +
              Keys{KEY_ENTER, '0', KEY_ENTER, KEY_DOWN, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_ENTER} +
              text("24") + Keys{KEY_ENTER, KEY_F1} +
              // "1..": a second "." beeps; "12345" then "6" replaces the fifth; then no.
              Keys{KEY_RIGHT, '1', '.', '.', KEY_BACKSPACE, KEY_BACKSPACE} + text("123456") + Keys{KEY_F1} +
              Keys{KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE} + text("1.25") +
              Keys{KEY_F1, KEY_ENTER, KEY_ESC},
          {Keys{'Y'}});
  EXPECT_EQ(stored(0, 1, 1, 2026), 75);
  EXPECT_EQ(stored(0, 1, 2, 2026), 0);  // a working day without hours
  EXPECT_EQ(stored(0, 1, 5, 2026), 240);
  EXPECT_EQ(stored(0, 1, 6, 2026), 12);
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(cell_value(shots[0], 3, 0), "  7.5  ");
  EXPECT_EQ(cell_value(shots[0], 4, 0), "  0.0  ");
  EXPECT_EQ(cell_value(shots[0], 0, 1), "[24.0 ]");
  EXPECT_EQ(shots[1].text(14 + 1 * 8, 11, 5), "12346");
  EXPECT_EQ(shots[2].text(14 + 1 * 8, 11, 5), "1.2  ");  // one digit after the "."
  EXPECT_TRUE(shots[3].shows("Save Current Changes"));
  // 24.5, ".", the second ".", the 2 after "1.2".
  EXPECT_EQ(console_beep_count() - beeps, 4 + 2);  // and the question's double beep
}

TEST_F(Editor, DayMarksAndTheWeekendMarkOnlyOnWeekendColumns) {
  // 1 Jan is a Thursday: H there; W on Friday does nothing; on Saturday it marks.
  company(Keys{'h', KEY_RIGHT, 'V', KEY_RIGHT, 'w', KEY_DOWN, 'R', KEY_RIGHT, 'T', KEY_LEFT, KEY_LEFT,
               KEY_LEFT, KEY_LEFT, 'W', 'O', KEY_ESC},
          {Keys{'Y'}});
  EXPECT_EQ(stored(0, 1, 1, 2026), DAY_HOLIDAY);
  EXPECT_EQ(stored(0, 1, 2, 2026), DAY_VACATION);
  EXPECT_EQ(stored(0, 1, 3, 2026), DAY_WEEKEND);
  EXPECT_EQ(stored(0, 1, 10, 2026), DAY_TRAINING);
  EXPECT_EQ(stored(0, 1, 11, 2026), DAY_TRIP);
  EXPECT_EQ(stored(0, 1, 7, 2026), DAY_OTHER);  // W on the Wednesday did nothing
}

TEST_F(Editor, UnsavedChangesStayMarkedAcrossMonthsAndNoKeepsTheStoredYear) {
  company(Keys{'h', KEY_PGDN, KEY_PGDN, KEY_PGUP, KEY_F1, KEY_ESC}, {Keys{'N'}});
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].text(31, 2, 16), "F E B R U A R Y ");
  EXPECT_TRUE(shots[1].shows("Save Current Changes"));
  EXPECT_EQ(stored(0, 1, 1, 2026), DAY_DEFAULT);
}

TEST_F(Editor, YearsAreCreatedWithTheQuestionAndLeapFebruaryHasA29thCell) {
  // Ctrl+PgUp on the first year; then create 2027 and 2028 (no weekends),
  // go to February 2028 and mark the 29th.
  company(Keys{KEY_CTRL_PGUP},
          {Keys{KEY_CTRL_PGDN}, Keys{'Y'}, Keys{'N'},
           Keys{KEY_CTRL_PGDN, 'Y', 'N', 'G', KEY_DOWN, KEY_ENTER, KEY_F1, KEY_ESC}});
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_TRUE(shots[0].shows("No Previous Years Available"));
  EXPECT_TRUE(shots[1].shows("No Next Year Exists, Create It"));
  EXPECT_TRUE(shots[2].shows("Are You Normally Open On Weekends"));
  const ScreenShot &february = shots.back();
  EXPECT_EQ(february.text(66, 2, 2), "28");
  // 1 February 2028 is a Tuesday; the 29th falls on a Tuesday, week row 4.
  EXPECT_EQ(cell_day(february, 1, 4), "     29");
  EXPECT_EQ(cell_value(february, 1, 4), "  8.0  ");
  EXPECT_EQ(february.chr(13 + 2 * 8, 19), 177);
  CalendarYear y2028;
  int record = calendar_find_year(&calendar, 0, 2028, &y2028);
  ASSERT_GT(record, 0);
  EXPECT_EQ(+y2028.leap_day, DAY_DEFAULT);
  EXPECT_EQ(y2028.days[59], DAY_DEFAULT);  // 1 March 2028, a Wednesday
  EXPECT_EQ(y2028.days[60 + 3], DAY_WEEKEND);  // 5 March 2028, a Sunday
  CalendarYear y2027;
  EXPECT_EQ(static_cast<int>(y2028.previous), calendar_find_year(&calendar, 0, 2027, &y2027));
  EXPECT_EQ(+y2027.next, record);
}

TEST_F(Editor, APersonalYearWithoutACompanyYearIsEightHoursEverywhere) {
  int head = calendar_new_chain(&calendar, clock_today().year);
  ASSERT_GT(head, 0);
  script({KEY_CTRL_PGDN}, {Keys{'Y'}, Keys{KEY_CTRL_PGUP, KEY_F1, KEY_ESC}});
  calendar_edit(&calendar, head, "Availability for Ann");
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[1].shows("Warning! No Company Schedule Available for This Year!"));
  EXPECT_EQ(shots[2].text(66, 2, 2), "26");  // Ctrl+PgUp went back to 2026
  EXPECT_EQ(shots[2].text(13, 3, 20), "Availability for Ann");
  EXPECT_EQ(stored(head, 1, 2, 2027), DAY_DEFAULT);
  EXPECT_EQ(stored(head, 1, 3, 2027), DAY_DEFAULT);  // a Sunday, 8.0 as well
  EXPECT_EQ(stored(head, 1, 3, 2026), DAY_WEEKEND);  // copied from the company's 2026
}

TEST_F(Editor, NoCalendarSaysSo) {
  script({}, {Keys{}});
  calendar_edit(&calendar, NO_CALENDAR, "Availability for Nobody");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("No Calendar Exists"));
}

TEST_F(Editor, GoToMenuAndClicksOnCells) {
  // A click on 15 January (Thursday, week row 2), another on it (Enter:
  // hours entry), then G to March.
  auto clicking = [](int column, int row, std::vector<int> then) {
    return [column, row, then] {
      click(column, row);
      EXPECT_EQ(read_key(), MOUSE_WINDOW_ZONE);
      keyboard_queue_key('Q');  // ignored by the editor: the click is taken before it
      for (int key : then) keyboard_queue_key(key);
    };
  };
  at_help = {clicking(40, 13, {KEY_F1}),
             clicking(40, 13, {'4', KEY_ENTER, 'G', KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_F1, KEY_ESC, 'Y'}),
             nullptr};
  int beeps = console_beep_count();
  company({KEY_F1});
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(cell_value(shots[1], 3, 2), "[ 8.0 ]");
  EXPECT_EQ(shots[2].text(34, 2, 10), "M A R C H ");
  EXPECT_EQ(stored(0, 1, 15, 2026), 40);
  EXPECT_EQ(console_beep_count() - beeps, 1 + 2);  // Q in the hours entry; the question
}

}  // namespace
