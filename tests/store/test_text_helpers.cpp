/*
 * Calls the text helpers directly and compares the returned strings, counts and signs with fixed
 * values, with no fixture, no files and no order between the tests. The inputs lean on the limits:
 * an index of 0 or below, a width of 80, an all-blank line, a negative size.
 */
#include "store/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextHelpers, WordsAreSeparatedByBlanksOnly) {
  // Words count from 1; 0, -1 and the index after the last give an empty string, and a null
  // pointer would fail the comparison.
  const char *text = "  alpha beta  gamma";
  struct Case {
    int n;
    const char *word;
  } cases[] = {{1, "alpha"}, {2, "beta"}, {3, "gamma"}, {4, ""}, {0, ""}, {-1, ""}};
  for (const Case &c : cases) EXPECT_STREQ(nth_word(text, c.n), c.word) << c.n;
  EXPECT_EQ(word_count(text), 3);
  EXPECT_EQ(word_count(""), 0);
  EXPECT_EQ(word_count("   "), 0);
  EXPECT_EQ(word_count("a\tb c"), 2);
  EXPECT_STREQ(nth_word("a\tb c", 1), "a\tb");
  std::string long_word(200, 'w');
  EXPECT_EQ(strlen(nth_word(long_word.c_str(), 1)), 79u);
}

TEST(TextHelpers, BracketFieldCutsOrPads) {
  EXPECT_STREQ(bracket_field("abc", 5), "[abc  ]");
  EXPECT_STREQ(bracket_field("abc", 2), "[ab]");
  EXPECT_STREQ(bracket_field("", 0), "[]");
  std::string widest = "[" + std::string(57, 'x') + "]";
  // The width is held to 57: 80 letters at width 80 give 57 letters and two brackets.
  EXPECT_EQ(bracket_field(std::string(80, 'x').c_str(), 80), widest);
}

TEST(TextHelpers, HotkeyLabelMarksTheFirstUnusedLetter) {
  EXPECT_STREQ(hotkey_label("Sort by ", "Systems Affected", "PNTDea", " Order"), "Sort by ~Systems Affected Order");
  // 'S' and 'y' are used, but lower-case 's' is not, so the mark goes before the third letter.
  EXPECT_STREQ(hotkey_label("", "Systems Affected", "Sy", ""), "Sy~stems Affected");
  EXPECT_STREQ(hotkey_label("<", "Ab", "bA", ">"), "<Ab>");  // every letter used: no marker
  EXPECT_STREQ(hotkey_label("<", "Ab", "ab", ">"), "<~Ab>");  // compared with case
}

TEST(TextHelpers, TrimAndCompare) {
  char text[] = "Smith \t ";
  trim_right(text);
  EXPECT_STREQ(text, "Smith");
  char blank[] = "   ";
  trim_right(blank);
  EXPECT_STREQ(blank, "");
  EXPECT_EQ(compare_names("smith   ", "SMITH"), 0);
  EXPECT_LT(compare_names("Abc", "abd "), 0);
  EXPECT_GT(compare_names("abcd", "ABC  "), 0);
  EXPECT_EQ(compare_nocase("JONES", "jones"), 0);
  EXPECT_GT(compare_nocase("jones ", "JONES"), 0);
  EXPECT_LT(compare_nocase("a", "b"), 0);
}

TEST(TextHelpers, AppendAndCopyBounded) {
  char text[8] = "ab";
  append_char(text, 'c');
  EXPECT_STREQ(text, "abc");
  char out[8] = "keep";
  // The size counts the terminator: 4 leaves room for three letters.
  copy_bounded(out, "abcdef", 4);
  EXPECT_STREQ(out, "abc");
  copy_bounded(out, "xy", 8);
  EXPECT_STREQ(out, "xy");
  copy_bounded(out, "zz", -1);
  EXPECT_STREQ(out, "xy");
}

}  // namespace
