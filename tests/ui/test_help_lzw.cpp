// The help file's pieces without the screen: the LZW decoder (against a
// hand-packed code stream and the compiler's encoder), damaged streams, the
// link syntax of topic lines, and the index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "help_compiler.h"
#include "test_support.h"
#include "helpfile/help_index.h"
#include "helpfile/help_lzw.h"
#include "helpfile/help_text.h"

namespace {

// Packs 12-bit codes most significant bit first, the last byte padded.
std::vector<uint8_t> pack(const std::vector<int> &codes) {
  // Codes straddle byte boundaries: 65 and 66 are 0x041 and 0x042, which come out as the three
  // bytes 04 10 42.
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int count = 0;
  for (int code : codes) {
    // Bits already written stay in the accumulator; the cast to uint8_t below drops them, so only
    // the low count bits matter.
    bits = bits << 12 | (uint64_t)code;
    count += 12;
    while (count >= 8) {
      out.push_back((uint8_t)(bits >> (count - 8)));
      count -= 8;
    }
  }
  // An odd number of codes leaves four bits over, which go into the high half of a last byte whose
  // low half is zero.
  if (count) out.push_back((uint8_t)(bits << (8 - count)));
  return out;
}

std::string decode(const std::vector<uint8_t> &bytes, LzwResult *result, int size = HELP_TEXT_SIZE) {
  // Filled with 'x' so that the string returned below ends in the right place only if the decoder
  // wrote its own terminator.
  std::vector<char> out((size_t)size, 'x');
  *result = lzw_decode_bytes(bytes.data(), bytes.size(), out.data(), size);
  return std::string(out.data());
}

TEST(HelpLzw, CodeOfTheStringBeingDefined) {
  LzwResult result;
  // After A and B, 256 is AB and 257 is BA. Code 258 arrives while it is still being defined, so
  // it must be the previous string plus its own first character: AB + A = ABA. The output is A, B,
  // AB, ABA, and 4095 ends the stream.
  EXPECT_EQ(decode(pack({65, 66, 256, 258, 4095}), &result), "ABABABA");
  EXPECT_EQ(result, LZW_OK);
}

TEST(HelpLzw, EncoderRoundTripsIncludingAFullTable) {
  std::string varied;
  uint32_t seed = 12345;
  for (int i = 0; i < 9000; ++i) {  // enough distinct strings to fill codes 256-4094
    // Unsigned arithmetic wraps, so the fixed seed gives the same text on every run; the
    // characters run from space to 'y'.
    seed = seed * 1103515245 + 12345;
    varied += (char)(' ' + (seed >> 16) % 90);
  }
  const std::string texts[] = {"", "A", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "line one\nline two\n", varied};
  for (const std::string &text : texts) {
    LzwResult result;
    EXPECT_EQ(decode(lzw_encode(text), &result), text) << text.size();
    EXPECT_EQ(result, LZW_OK);
  }
}

TEST(HelpLzw, DamagedStreamsAreRefusedNotFollowed) {
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    LzwResult expected;
  };
  std::vector<uint8_t> cut = pack({65, 66, 67, 68, 4095});
  // Three bytes are 24 bits, exactly two 12-bit codes, so the cut falls between codes and not
  // inside one.
  cut.resize(3);  // two codes, then nothing: no end code
  const Case cases[] = {
      {"first code not a byte", pack({300, 4095}), LZW_DAMAGED},
      {"code beyond the next free one", pack({65, 66, 300, 4095}), LZW_DAMAGED},
      {"no end code", cut, LZW_DAMAGED},
      {"no bytes at all", {}, LZW_DAMAGED},
      {"only the end code", pack({4095}), LZW_OK},
  };
  for (const Case &c : cases) {
    LzwResult result;
    std::string text = decode(c.bytes, &result);
    EXPECT_EQ(result, c.expected) << c.what;
  }
}

TEST(HelpLzw, TextLongerThanTheBufferStopsInsideIt) {
  std::vector<uint8_t> stream = lzw_encode(std::string(50, 'Q'));
  // One byte more than the size passed to the decoder. The last element is a guard: 19 characters
  // and the terminator fill the 20 allowed, and the 'x' after them must survive.
  std::vector<char> out(21, 'x');
  EXPECT_EQ(lzw_decode_bytes(stream.data(), stream.size(), out.data(), 20), LZW_TOO_LONG);
  EXPECT_EQ(std::string(out.data()), std::string(19, 'Q'));
  EXPECT_EQ(out[20], 'x');
}

struct Pieces {
  std::string shown;
  std::vector<std::string> links;  // "TOPIC=shown"
};

Pieces pieces_of(const std::string &line) {
  Pieces p;
  const char *at = line.c_str(), *end = at + line.size();
  HelpPiece piece;
  // Each call returns where the next piece starts, and null ends the loop. The shown text is taken
  // by its length, the topic as a terminated string.
  while ((at = next_help_piece(at, end, &piece))) {
    std::string text(piece.text, (size_t)piece.length);
    p.shown += text;
    if (piece.is_link) p.links.push_back(std::string(piece.topic) + "=" + text);
  }
  return p;
}

TEST(HelpText, LinkForms) {
  struct Case {
    std::string line, shown;
    std::vector<std::string> links;
  };
  // A link without quoted text shows its own topic name, and one without a closing tilde runs to
  // the end of the line. In the last case the 32-character name is cut to 19 characters as a topic
  // and to 29 as shown text.
  const Case cases[] = {
      {"See ~FOLDERS\"Task Folders\"~ for more", "See Task Folders for more", {"FOLDERS=Task Folders"}},
      {"See ~FOLDERS \"Task Folders\"~ too", "See Task Folders too", {"FOLDERS=Task Folders"}},
      {"Keys: ~Task Folders~ and ~KEYS~.", "Keys: Task Folders and KEYS.", {"Task Folders=Task Folders", "KEYS=KEYS"}},
      {"no links here", "no links here", {}},
      {"open ~END", "open END", {"END=END"}},
      {"~A_NAME_MUCH_LONGER_THAN_NINETEEN~", "A_NAME_MUCH_LONGER_THAN_NINET", {"A_NAME_MUCH_LONGER_=A_NAME_MUCH_LONGER_THAN_NINET"}},
  };
  for (const Case &c : cases) {
    Pieces p = pieces_of(c.line);
    EXPECT_EQ(p.shown, c.shown) << c.line;
    EXPECT_EQ(p.links, c.links) << c.line;
  }
}

TEST(HelpText, LinesAndPages) {
  EXPECT_EQ(help_line_count(""), 0);
  EXPECT_EQ(help_line_count("a\nb\n"), 2);
  // A last line without a newline still counts, while a final newline starts no further line.
  EXPECT_EQ(help_line_count("a\nb"), 2);
  const char *end;
  const char *line = help_line("one\ntwo\n", 1, &end);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line, end), "two");
  EXPECT_EQ(help_line("one\n", 1, &end), nullptr);
  EXPECT_EQ(help_page_count(0), 1);
  EXPECT_EQ(help_page_count(16), 1);
  EXPECT_EQ(help_page_count(17), 2);
  EXPECT_EQ(help_page_count(144), 9);
  EXPECT_EQ(help_page_count(145), 10);
}

class HelpIndexTest : public ::testing::Test {
 protected:
  std::string dir = make_temp_dir();
  HelpFile help;
  void TearDown() override {
    // The stream is null if a test never got as far as opening it. It is closed before the
    // directory that holds its file is removed.
    if (help.stream) fclose(help.stream);
    remove_tree(dir);
  }
  void open(const std::vector<uint8_t> &bytes) {
    write_file_bytes(dir + "/T.HLP", bytes);
    help.stream = fopen((dir + "/T.HLP").c_str(), "rb");
    // A fatal assertion leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_NE(help.stream, nullptr);
  }
};

TEST_F(HelpIndexTest, LowerCaseNamesAndTheLaterOfTwoEntries) {
  std::vector<HelpSourceTopic> topics = {{{"RESHELP1"}, "first\n", ""}, {{"OTHER"}, "x\n", ""},
                                         {{"RESHELP1"}, "second\n", ""}};
  ASSERT_NO_FATAL_FAILURE(open(build_help_file(topics)));
  // The 1 means success and is not a count of entries: this file has three.
  ASSERT_EQ(read_help_index(&help), 1);
  long offset = help_lookup_in(&help, "reshelp1");
  ASSERT_NE(offset, HELP_NOT_FOUND);
  char text[HELP_TEXT_SIZE];
  EXPECT_EQ(read_help_topic(&help, offset, text), LZW_OK);
  EXPECT_STREQ(text, "second\n");
  EXPECT_EQ(help_lookup_in(&help, "missing"), HELP_NOT_FOUND);
  EXPECT_EQ(help_lookup_in(&help, "RESHELP1_AND_MORE_THAN_TWENTY"), HELP_NOT_FOUND);
}

TEST_F(HelpIndexTest, ShortIndexLeavesNoTopics) {
  std::vector<uint8_t> bytes = build_help_file({{{"ONE"}, "x\n", ""}});
  // An index entry takes 24 bytes, so 30 bytes hold the entry for ONE and six bytes of the next.
  bytes.resize(30);  // one entry and part of the end entry
  ASSERT_NO_FATAL_FAILURE(open(bytes));
  EXPECT_EQ(read_help_index(&help), 0);
  EXPECT_TRUE(help.index.empty());
  EXPECT_EQ(help_lookup_in(&help, "ONE"), HELP_NOT_FOUND);
}

TEST_F(HelpIndexTest, OffsetsBeyondTheFileAreDamagedTopics) {
  // Two 24-byte entries: FAR, then one left all zero that ends the index.
  std::vector<uint8_t> bytes(48, 0);
  memcpy(bytes.data(), "FAR", 3);
  // The offset sits in bytes 20 to 23 of the entry, low byte first, so this sets its highest byte.
  bytes[23] = 0x7F;  // offset 0x7F000000
  ASSERT_NO_FATAL_FAILURE(open(bytes));
  ASSERT_EQ(read_help_index(&help), 1);
  char text[HELP_TEXT_SIZE];
  EXPECT_EQ(read_help_topic(&help, help_lookup_in(&help, "FAR"), text), LZW_DAMAGED);
  EXPECT_STREQ(text, "");
}

TEST(HelpCompiler, ChecksWhatTheViewerCouldNotShow) {
  std::string source =
      "@topic _DEFAULT\nSee ~NOWHERE~.\n"
      "@topic WORKLARK\n" + std::string(70, 'w') + "\n"
      "@topic WORKLARK bad-name\nx\n";
  std::vector<HelpSourceTopic> topics;
  std::vector<std::string> errors;
  parse_help_source("t.txt", source, &topics, &errors);
  check_help_topics(topics, &errors);
  std::string all;
  // Both calls above add to the same list; joining it lets the checks ignore the order of the
  // messages and which call reported them.
  for (const std::string &e : errors) all += e + "\n";
  EXPECT_NE(all.find("unknown topic \"NOWHERE\""), std::string::npos) << all;
  EXPECT_NE(all.find("wider than 66"), std::string::npos) << all;
  EXPECT_NE(all.find("bad topic name \"bad-name\""), std::string::npos) << all;
  EXPECT_NE(all.find("WORKLARK is defined twice"), std::string::npos) << all;
}

TEST(HelpCompiler, AliasesShareOneText) {
  std::vector<HelpSourceTopic> topics;
  std::vector<std::string> errors;
  parse_help_source("t.txt", "@# a comment\n@topic chelp1 CHELP2\nCodes.\n\n\n@topic _DEFAULT\n@topic WORKLARK\nW\n",
                    &topics, &errors);
  check_help_topics(topics, &errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(topics.size(), 3u);
  // Names are stored in upper case, both on the one topic. The blank lines after "Codes." are
  // dropped, and _DEFAULT remains as a topic with empty text without causing an error.
  EXPECT_EQ(topics[0].names, (std::vector<std::string>{"CHELP1", "CHELP2"}));
  EXPECT_EQ(topics[0].text, "Codes.\n");
  EXPECT_EQ(topics[1].text, "");
}

}  // namespace
