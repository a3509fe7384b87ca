/*
 * Checks how the store builds names and paths and how it finds files through them. Pure string
 * functions come first, with their limits tested on both sides; then files are opened and deleted
 * in a temporary directory; last come the environment lookup and the search along PATH that builds
 * on it. Tests that touch the disk make their own directory and remove it at the end.
 */
#include "store/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace {

// A name is the three-character folder code plus five base-64 digits, highest first. 4095 is 63 *
// 64 + 63 and so ends in two top digits, and 64 gives "00010". Five digits hold 30 bits, which
// makes (1u << 30) - 1 the largest number that fits.
TEST(MemoFileName, DigitsAreBase64OfTheTaskNumber) {
  const std::string high(1, '\x9A');
  struct Case {
    const char *code;
    uint32_t number;
    std::string name;
  } cases[] = {
      {"AAA", 50, "AAA0000}"},
      {"AAA", 4095, "AAA000" + high + high},
      {"AAB", 64, "AAB00010"},
      {"AAB", 1, "AAB00001"},
      {"AAB", 0, "AAB00000"},
      {"ZZZ", 37, "ZZZ0000`"},
      {"AAC", (1u << 30) - 1, "AAC" + high + high + high + high + high},
      // A damaged folder code never puts a separator, dot or NUL into the name.
      {"../", 1, "___00001"},
      {"A", 2, "A__00002"},
      {"a.B", 3, "__B00003"},
  };
  for (const Case &c : cases) EXPECT_EQ(memo_file_name(c.code, c.number), c.name) << c.number;
}

TEST(MemoFileName, AlphabetHoldsSixtyFourDistinctDigits) {
  EXPECT_EQ(MEMO_NAME_ALPHABET[64], 0);
  EXPECT_EQ(memcmp(MEMO_NAME_ALPHABET, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ~`!@#$%^&()_-{}", 51), 0);
  // The last 13 digits are the bytes 0x8E to 0x9A, so digit 63 is the '\x9A' expected in the names
  // above.
  for (int i = 51; i < 64; ++i) EXPECT_EQ(MEMO_NAME_ALPHABET[i], 0x8E + i - 51);
  // Two equal digits would give two task numbers the same file name.
  for (int i = 0; i < 64; ++i)
    for (int j = i + 1; j < 64; ++j) ASSERT_NE(MEMO_NAME_ALPHABET[i], MEMO_NAME_ALPHABET[j]);
}

TEST(BuildPath, ConcatenatesAndRefusesMoreThan131Characters) {
  char out[PATH_BUFFER_SIZE];
  EXPECT_EQ(build_path(out, "data", "/", "INBASKET", ".", "TSK", nullptr), 0);
  EXPECT_STREQ(out, "data/INBASKET.TSK");
  // 125 + 1 + 5 characters make exactly 131. One more is refused, and the output is then empty
  // rather than a cut path that could name another file.
  std::string fits(125, 'd');
  EXPECT_EQ(build_path(out, fits.c_str(), "/", "ABCDE", nullptr), 0);  // 131
  EXPECT_EQ(strlen(out), 131u);
  EXPECT_EQ(build_path(out, fits.c_str(), "/", "ABCDEF", nullptr), -1);  // 132
  EXPECT_STREQ(out, "");
  EXPECT_EQ(build_path(out, nullptr), 0);
  EXPECT_STREQ(out, "");
}

TEST(DataDirectory, AcceptsUpTo159Characters) {
  std::string longest(159, 'x');
  EXPECT_TRUE(data_directory_fits(longest.c_str()));
  EXPECT_FALSE(data_directory_fits((longest + "y").c_str()));
  EXPECT_FALSE(data_directory_fits(nullptr));
}

TEST(CheckFileName, AcceptsOnlyNameCharacters) {
  // Blanks pass at the end of a name or as the whole of it, but not before another character. The
  // '/' in 27th place shows that the check goes on past eight characters.
  struct Case {
    const char *name;
    int result;
    char offending;  // the first character refused
  } cases[] = {
      {"MY.TSK", 0, '.'},
      {"JOBS_92 ", 1, 0},
      {"", 1, 0},
      {"    ", 1, 0},
      {"-_~!@#$", 1, 0},
      {"az09AZ", 1, 0},
      {"TWO WORDS", 0, ' '},
      {"a/b", 0, '/'},
      {"..", 0, '.'},
      {"NAME%", 0, '%'},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ/x", 0, '/'},
      {"\x8E", 0, '\x8E'},  // above 127
  };
  for (const Case &c : cases) {
    // Starts at 0 because accepted names are expected to leave 0 here.
    char offending = 0;
    EXPECT_EQ(check_file_name(c.name, &offending), c.result) << c.name;
    EXPECT_EQ(offending, c.offending) << c.name;
  }
}

TEST(DataFile, OpensAndDeletesDirectoryNameDotExtension) {
  std::string dir = make_temp_dir();
  write_file_bytes(dir + "/INBASKET.TSK", {1, 2, 3});
  int fd = open_data_file(dir.c_str(), "INBASKET", "TSK", OPEN_READ);
  ASSERT_GE(fd, 0);
  unsigned char bytes[4] = {};
  // Asking for four bytes of a three-byte file gives the count actually read, not an error.
  EXPECT_EQ(file_read(fd, bytes, 4), 3);
  EXPECT_EQ(bytes[2], 3);
  file_close(fd);
  EXPECT_EQ(open_data_file(dir.c_str(), "MISSING", "TSK", OPEN_READ), -1);
  fd = open_data_file(dir.c_str(), "NEW", "CFG", OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_TRUE(file_exists(dir + "/NEW.CFG"));
  EXPECT_EQ(delete_data_file(dir.c_str(), "INBASKET", "TSK"), 0);
  EXPECT_FALSE(file_exists(dir + "/INBASKET.TSK"));
  EXPECT_EQ(delete_data_file(dir.c_str(), "INBASKET", "TSK"), -1);
  // The directory text comes to 131 characters whatever the length of dir, as long as dir itself
  // has no more than 130; beyond that the unsigned subtraction would wrap.
  std::string deep = dir + "/" + std::string(130 - dir.size(), 'd');  // + "/NEW.CFG" > 131
  EXPECT_EQ(open_data_file(deep.c_str(), "NEW", "CFG", OPEN_REWRITE), -1);
  remove_tree(dir);
}

TEST(Environment, ValueFollowsTheNameAndItsDelimiter) {
  std::string long_entry = "LONG=" + std::string(100, 'v');
  // Leading blanks are skipped, '=' or a blank may end the name, and the first of two PATH entries
  // wins. PATHX must not pass for PATH.
  char *environment[] = {const_cast<char *>("PATHX=no"), const_cast<char *>("  HOME=/home/me"),
                         const_cast<char *>("PATH=/a:/b"), const_cast<char *>("PATH=/second"),
                         const_cast<char *>("TERM xterm"), long_entry.data(), nullptr};
  EXPECT_STREQ(get_environment_value("PATH", environment), "/a:/b");
  EXPECT_STREQ(get_environment_value("HOME", environment), "/home/me");
  EXPECT_STREQ(get_environment_value("TERM", environment), "xterm");
  EXPECT_EQ(get_environment_value("path", environment), nullptr);
  EXPECT_EQ(get_environment_value("MISSING", environment), nullptr);
  // An entry is cut at 79 characters, and "LONG=" takes five of them, which leaves 74 of the 100.
  EXPECT_EQ(strlen(get_environment_value("LONG", environment)), 79u - 5u);
}

// Only "two" and the fallback directory "data" hold the file, each with a different byte, so the
// byte read tells which copy was opened. "one" and "three" stay empty to make the search move on.
struct OnPathTest : ::testing::Test {
  std::string root;
  void SetUp() override {
    root = make_temp_dir();
    for (const char *d : {"one", "two", "data", "three"}) std::filesystem::create_directory(root + "/" + d);
    write_file_bytes(root + "/two/WORKLARK.HLP", {'2'});
    write_file_bytes(root + "/data/WORKLARK.HLP", {'D'});
  }
  void TearDown() override { remove_tree(root); }
  // Which copy opened: its one byte, or 0 for none.
  char opened(const std::string &path_value) {
    std::string entry = "PATH=" + path_value;
    char *environment[] = {entry.data(), nullptr};
    // For "<unset>" the array is passed from its terminating null pointer on, which makes an
    // environment without PATH, as opposed to one with an empty PATH.
    FILE *stream = open_on_path((root + "/data").c_str(), "WORKLARK.HLP",
                                path_value == "<unset>" ? environment + 1 : environment);
    if (!stream) return 0;
    int c = fgetc(stream);
    fclose(stream);
    return static_cast<char>(c);
  }
};

TEST_F(OnPathTest, PathDirectoriesComeBeforeTheFallback) {
  // Colons and semicolons both separate directories, empty pieces are passed over and blanks
  // around a name are dropped. The 79-character cut applies here too, so the temporary root, which
  // appears twice in some values, has to be short.
  const std::string one = root + "/one", two = root + "/two", three = root + "/three";
  struct Case {
    std::string path;
    char copy;
  } cases[] = {
      {one + ":" + two, '2'},
      {one + "::" + two, '2'},
      {one + ";;" + two, '2'},
      {"  " + one + " ; " + two + " ", '2'},
      {one + ":" + three, 'D'},
      {"", 'D'},
      {"<unset>", 'D'},
  };
  for (const Case &c : cases) EXPECT_EQ(opened(c.path), c.copy) << c.path;
  // With the fallback gone as well, nothing is left to open.
  remove_tree(root + "/data");
  EXPECT_EQ(opened(one), 0);
}

TEST_F(OnPathTest, DirectoryCutByTheEntryLimitIsNotTried) {
  // The entry is cut at 79 characters right after ".../two", the start of a
  // longer directory name; that cut piece must not be searched.
  std::string two = root + "/two";
  // Leading colons are empty pieces that the search skips, so they fill the entry to the wanted
  // length without adding a directory.
  std::string path_value = std::string(79 - 5 - two.size(), ':') + two;
  ASSERT_EQ(5 + path_value.size(), 79u);
  EXPECT_EQ(opened(path_value), '2');  // exactly 79: whole, searched
  EXPECT_EQ(opened(path_value + "-more"), 'D');
}

}  // namespace
