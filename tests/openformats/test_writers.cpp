// The CSV and iCalendar escaping rules and the text of tasks.
#include <gtest/gtest.h>

#include <cstring>

#include "openformats/task_csv.h"
#include "openformats/task_ical.h"
#include "openformats/task_text.h"

TEST(CsvField, QuotesOnlyWhereNeededAndDoublesQuotes) {
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"plain", "plain"},          {"", ""},
      {"a,b", "\"a,b\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
      {" lead and trail ", " lead and trail "},
  };
  for (const Case &c : cases) EXPECT_EQ(csv_field(c.text), c.expected) << c.text;
}

TEST(IcalText, EscapesBackslashSemicolonCommaAndLineEnds) {
  EXPECT_EQ(ical_text("a\\b;c,d\r\ne"), "a\\\\b\\;c\\,d\\ne");
  EXPECT_EQ(ical_text("plain: text"), "plain: text");
}

TEST(IcalLine, FoldsAt75OctetsWithoutSplittingCharacters) {
  EXPECT_EQ(ical_line("SHORT:x"), "SHORT:x\r\n");
  std::string exact(75, 'a');
  EXPECT_EQ(ical_line(exact), exact + "\r\n");
  std::string longer(200, 'b');
  std::string folded = ical_line(longer);
  // Every physical line holds at most 75 octets; unfolding gives the line back.
  std::string unfolded;
  size_t at = 0;
  while (at < folded.size()) {
    size_t end = folded.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 75u);
    std::string piece = folded.substr(at, end - at);
    if (at > 0) {
      ASSERT_EQ(piece[0], ' ');
      piece.erase(0, 1);
    }
    unfolded += piece;
    at = end + 2;
  }
  EXPECT_EQ(unfolded, longer);
  // A two-byte character straddling octet 75 moves whole to the next line.
  std::string umlauts = std::string(74, 'c') + "\xC3\xA4" + "d";
  std::string out = ical_line(umlauts);
  EXPECT_EQ(out.substr(0, 76), std::string(74, 'c') + "\r\n");
  EXPECT_EQ(out.substr(76), " \xC3\xA4" "d\r\n");
}

TEST(TaskText, FieldsTrimAndConvertCodePage) {
  char field[13];
  FieldLoss loss = set_field(field, 12, "M\xC3\xBCller");  // Müller
  EXPECT_FALSE(loss.cut);
  EXPECT_EQ(loss.replaced, "");
  EXPECT_EQ(std::string(field, 13), std::string("M\x81ller      ", 12) + '\0');
  EXPECT_EQ(field_text(field, 12), "M\xC3\xBCller");
  loss = set_field(field, 12, "a name far too long");
  EXPECT_TRUE(loss.cut);
  EXPECT_EQ(field_text(field, 12), "a name far t");
  loss = set_field(field, 12, "tab\there \xE2\x82\xAC");  // a tab and the euro sign
  EXPECT_TRUE(loss.blanked);
  EXPECT_EQ(loss.replaced, "\xE2\x82\xAC");
  EXPECT_EQ(field_text(field, 12), "tab here ?");
}

TEST(TaskText, OnlyTheCodePagesOwnCharactersMapAfterComposing) {
  struct Case {
    const char *text, *bytes, *replaced;
  } cases[] = {
      // The glyphs of the control bytes are the code page's characters.
      {"\xC2\xA7\xC2\xB6\xE2\x80\xA2\xE2\x86\x92\xE2\x98\xBA\xE2\x99\xA5\xE2\x96\xB2\xE2\x8C\x82",
       "\x15\x14\x07\x1A\x01\x03\x1E\x7F", ""},
      // Look-alikes are not the code page's phi and epsilon.
      {"\xE2\x88\x85 \xE2\x88\x88 \xCF\x86", "? ? \xED", "\xE2\x88\x85\xE2\x88\x88"},
      // e and a combining acute compose to the code page's e acute.
      {"Caf" "e\xCC\x81", "Caf\x82", ""},
      // A letter with a combining mark that has no composed form here.
      {"q\xCC\x81", "q?", "\xCC\x81"},
      // A control character is no character of the text.
      {"a\x01" "b\x7F", "a?b?", "\x01\x7F"},
  };
  for (const Case &c : cases) {
    FieldLoss loss;
    EXPECT_EQ(outside_to_cp437(c.text, &loss), c.bytes) << c.text;
    EXPECT_EQ(loss.replaced, c.replaced) << c.text;
  }
  EXPECT_EQ(shown_characters("\x01\xE2\x88\x85"), "U+0001\xE2\x88\x85");
}

TEST(TaskText, EveryStoredByteLeavesAsItsGlyphAndComesBack) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  std::string text = glyph_text(bytes);
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  FieldLoss loss;
  EXPECT_EQ(outside_to_cp437(text, &loss), bytes);
  EXPECT_EQ(loss.replaced, "");
  EXPECT_FALSE(loss.blanked);
  // In a field, and in a memo of several lines.
  char field[50];
  set_field(field, 49, glyph_text("a\x0A" "b\x1B[2J\x7F"));
  EXPECT_EQ(std::string(field, 8), "a\x0A" "b\x1B[2J\x7F");
  std::string memo = bytes + "x";
  memo = memo_from_text(memo_text(memo), &loss);
  EXPECT_EQ(memo, bytes + "x");
}

TEST(TaskText, DatesLeaveAndReturnOnTheSameDay) {
  const char *zones[] = {"UTC", "America/Los_Angeles", "Asia/Tokyo", "Pacific/Kiritimati"};
  const char *saved = getenv("TZ");
  std::string old = saved ? saved : "";
  for (const char *zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    for (const char *date : {"010180", "022900", "123179", "030526", "070104"}) {
      std::string stamp = utc_timestamp(date);
      ASSERT_EQ(stamp.size(), 16u) << zone << " " << date;
      char back[7];
      ASSERT_TRUE(parse_outside_date(stamp, back)) << stamp;
      EXPECT_STREQ(back, date) << zone;
    }
  }
  if (saved) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
  tzset();
  EXPECT_EQ(iso_date("030526"), "2026-03-05");
  EXPECT_EQ(compact_date("123199"), "19991231");
  EXPECT_EQ(iso_date("      "), "");
  EXPECT_EQ(utc_timestamp("13  26"), "");
}

TEST(TaskText, OutsideDatesThatDoNotRead) {
  char stored[7];
  for (const char *text : {"", "2026-02-29", "2026-13-01", "1979-12-31", "2080-01-01", "20260305T250000Z",
                           "2026030xT000000Z", "20260305T00", "2026-0305", "20260305T000000Q", "yesterday", "12345678901234"})
    EXPECT_FALSE(parse_outside_date(text, stored)) << text;
  ASSERT_TRUE(parse_outside_date("2024-02-29", stored));
  EXPECT_STREQ(stored, "022924");
}

TEST(TaskText, HoursFitSevenCharactersWithTwoDecimals) {
  char field[8];
  ASSERT_TRUE(set_hours(field, 1.5));
  EXPECT_STREQ(field, "   1.50");
  ASSERT_TRUE(set_hours(field, 9999.99));
  EXPECT_STREQ(field, "9999.99");
  ASSERT_TRUE(set_hours(field, -999.99));
  EXPECT_STREQ(field, "-999.99");
  EXPECT_FALSE(set_hours(field, 10000));
  EXPECT_FALSE(set_hours(field, -1000));
  EXPECT_STREQ(field, "-999.99");  // a refused value leaves the field
  double hours;
  EXPECT_TRUE(hours_value("  12.25", &hours));
  EXPECT_DOUBLE_EQ(hours, 12.25);
  EXPECT_FALSE(hours_value("       ", &hours));
  EXPECT_FALSE(hours_value("  1.2x ", &hours));
  EXPECT_EQ(hours_text("  12.25"), "12.25");
}

TEST(TaskText, MemoGridBecomesLinesAndBack) {
  std::string memo = std::string("First line") + std::string(45, ' ') + std::string(55, ' ') + "Third \x84";
  EXPECT_EQ(memo_text(memo), "First line\n\nThird \xC3\xA4");
  FieldLoss loss;
  EXPECT_EQ(memo_from_text(memo_text(memo), &loss), memo);
  EXPECT_FALSE(loss.cut || !loss.replaced.empty());
  EXPECT_EQ(memo_text(std::string(110, ' ')), "");

  // A long line wraps at its last blank; CR LF line ends are taken.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word" + std::to_string(i) + " ";
  std::string wrapped = memo_from_text(words + "\r\nnext", &loss);
  EXPECT_EQ(memo_text(wrapped), "word0 word1 word2 word3 word4 word5 word6 word7 word8\nword9 word10 word11\nnext");

  // More lines than the grid holds are cut, and said so.
  std::string many;
  for (int i = 0; i < 50; ++i) many += "line " + std::to_string(i) + "\n";
  loss = FieldLoss();
  std::string cut = memo_from_text(many, &loss);
  EXPECT_TRUE(loss.cut);
  EXPECT_LE(cut.size(), static_cast<size_t>(TASK_MEMO_WIDTH * TASK_MEMO_LINES));
  EXPECT_EQ(memo_text(cut).substr(memo_text(cut).rfind('\n') + 1), "line 44");
}
