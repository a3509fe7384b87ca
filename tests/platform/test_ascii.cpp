// ASCII case folding: letters a-z only, code page 437 letters keep theirs.
#include <gtest/gtest.h>

#include <string>

#include "platform/ascii.h"

TEST(Ascii, FoldsOnlyTheAsciiLetters) {
  EXPECT_EQ(upper_ascii('a'), 'A');
  EXPECT_EQ(upper_ascii('z'), 'Z');
  EXPECT_EQ(upper_ascii('A'), 'A');
  EXPECT_EQ(upper_ascii('`'), '`');
  EXPECT_EQ(upper_ascii('{'), '{');
  EXPECT_EQ(upper_ascii(0x84), 0x84);  // ä stays: not folded to Ä (0x8E)
  EXPECT_EQ(upper_ascii(194), 194);    // a key code above the letters
  std::string text = "proj1.tsk \x84x";
  upper_ascii(text);
  EXPECT_EQ(text, "PROJ1.TSK \x84X");
  char buffer[] = "mixed Case_9";
  upper_ascii(buffer);
  EXPECT_STREQ(buffer, "MIXED CASE_9");
}

TEST(Ascii, ComparesWithoutCaseUnsignedAndWithinTheLimit) {
  struct Case {
    const char *a, *b;
    size_t limit;
    int sign;
  } cases[] = {
      {"alpha", "ALPHA", SIZE_MAX, 0},
      {"alpha", "ALPHB", SIZE_MAX, -1},
      {"ALP", "alpha", SIZE_MAX, -1},       // a prefix sorts first
      {"_x", "zx", SIZE_MAX, 1},           // "_" after the letters, as among upper case
      {"\x8E", "Z", SIZE_MAX, 1},          // bytes above 127 compare unsigned
      {"abcX", "ABCy", 3, 0},              // only the first 3 characters count
      {"ab\0zz", "AB\0yy", SIZE_MAX, 0},   // stops at the terminator
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    int result = compare_ascii_nocase(c.a, c.b, c.limit);
    EXPECT_EQ(result > 0 ? 1 : result < 0 ? -1 : 0, c.sign);
  }
}
