/*
 * Checks the CP437 tables one character at a time in both directions, then the string conversions
 * to and from UTF-8, including how failures are reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

TEST(Cp437, TablesCoverEveryByteAndRoundTrip) {
  EXPECT_EQ(cp437_to_unicode(0x00), 0x20u);
  EXPECT_EQ(cp437_to_unicode(0x01), 0x263Au);  // ☺
  EXPECT_EQ(cp437_to_unicode(0x0A), 0x25D9u);  // ◙
  EXPECT_EQ(cp437_to_unicode(0x1F), 0x25BCu);  // ▼
  EXPECT_EQ(cp437_to_unicode(0x7F), 0x2302u);  // ⌂
  EXPECT_EQ(cp437_to_unicode(0x9A), 0xDCu);    // Ü
  EXPECT_EQ(cp437_to_unicode(0xC4), 0x2500u);  // ─
  EXPECT_EQ(cp437_to_unicode(0xFF), 0xA0u);
  // Starts at 1 because byte 0 maps to a space, which maps back to 0x20 and not to 0.
  for (int b = 1; b < 256; b++) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(b)), b) << b;
  EXPECT_EQ(unicode_to_cp437('\n'), '\n');
  EXPECT_EQ(unicode_to_cp437(0x20AC), -1);  // €

  std::string all;
  for (int b = 0; b < 256; b++) all += static_cast<char>(b);
  std::string back;
  EXPECT_TRUE(utf8_to_cp437(cp437_to_utf8(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(cp437_to_utf8("a\r\n\xC4\xC4"), "a\r\n\xE2\x94\x80\xE2\x94\x80");

  // Unmappable and malformed input become '?'.
  EXPECT_FALSE(utf8_to_cp437("1\xE2\x82\xAC" "2", back));
  EXPECT_EQ(back, "1?2");
  // Malformed input gives one '?' for each byte, whereas the well-formed euro sign above gives one
  // for the whole character.
  EXPECT_FALSE(utf8_to_cp437("\xC0\xAF|\xE2\x94|\xED\xA0\x80", back));
  EXPECT_EQ(back, "??|??|???");
}

}  // namespace
