#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/file_io.h"
#include "held_file.h"
#include "test_support.h"

namespace {

std::vector<unsigned char> bytes(const std::string &s) { return {s.begin(), s.end()}; }

class FileIo : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    fault_reset();
  }
  void TearDown() override {
    fault_reset();
    remove_tree(dir);
  }
  std::string at(const std::string &disk_name) const { return dir + "/" + disk_name; }
  std::string read_all(int fd) {
    std::string out;
    char buf[64];
    long n;
    while ((n = file_read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
};

TEST_F(FileIo, OpenModesCreateEmptyAppendAndRefuseMissing) {
  EXPECT_EQ(file_open(dir.c_str(), "NONE.TSK", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
  EXPECT_EQ(file_open(dir.c_str(), "NONE.TSK", OPEN_UPDATE), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
  EXPECT_FALSE(file_exists(at("NONE.TSK")));
  EXPECT_EQ(file_open((dir + "/nodir").c_str(), "X.TSK", OPEN_REWRITE), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);

  mode_t old_mask = umask(022);
  int fd = file_open(dir.c_str(), "A.TSK", OPEN_REWRITE);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_NONE);
  EXPECT_EQ(file_write(fd, "hello world", 11), 11);
  EXPECT_EQ(file_seek(fd, 6, 0), 6);
  EXPECT_EQ(file_read(fd, nullptr, 0), 0);
  EXPECT_EQ(read_all(fd), "world");
  EXPECT_EQ(file_seek(fd, -5, 2), 6);
  EXPECT_EQ(file_seek(fd, 1, 1), 7);
  EXPECT_EQ(file_size(fd), 11);
  EXPECT_EQ(file_sync(fd), 0);
  EXPECT_EQ(file_close(fd), 0);
  struct stat st;
  ASSERT_EQ(stat(at("A.TSK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Append writes at the end whatever the position; read works too.
  fd = file_open(dir.c_str(), "A.TSK", OPEN_APPEND);
  ASSERT_GE(fd, 0);
  file_seek(fd, 0, 0);
  EXPECT_EQ(file_write(fd, "!", 1), 1);
  file_seek(fd, 0, 0);
  EXPECT_EQ(read_all(fd), "hello world!");
  file_close(fd);

  // Read only refuses writes; rewrite empties.
  fd = file_open(dir.c_str(), "A.TSK", OPEN_READ);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_write(fd, "x", 1), -1);
  file_close(fd);
  fd = file_open(dir.c_str(), "A.TSK", OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_size(fd), 0);
  file_close(fd);

  // A new appended file is created.
  fd = file_open(dir.c_str(), "B.EXP", OPEN_APPEND);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_TRUE(file_exists(at("B.EXP")));

  // A directory is not a file.
  ASSERT_EQ(mkdir(at("SUB.TSK").c_str(), 0755), 0);
  EXPECT_EQ(file_open(dir.c_str(), "SUB.TSK", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_OTHER);
  EXPECT_EQ(file_delete(dir.c_str(), "SUB.TSK"), -1);
  EXPECT_EQ(directory_exists(at("SUB.TSK").c_str()), 1);
  EXPECT_EQ(directory_exists(at("B.EXP").c_str()), 0);
  EXPECT_EQ(directory_exists(at("nodir").c_str()), 0);

  fd = file_open_path(at("B.EXP").c_str(), OPEN_READ);
  EXPECT_GE(fd, 0);
  file_close(fd);
  EXPECT_EQ(file_open_path(at("none").c_str(), OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
}

TEST_F(FileIo, FileHeldByAnotherProcessIsNotOpenedEmptiedOrDeleted) {
  write_file_bytes(at("HELD.TSK"), bytes("precious"));
  write_file_bytes(at("NEW.TMP"), bytes("newer"));
  HeldFile held(dir, "HELD.TSK");
  ASSERT_TRUE(held.holding);

  for (int mode : {OPEN_READ, OPEN_UPDATE, OPEN_REWRITE, OPEN_APPEND}) {
    EXPECT_EQ(file_open(dir.c_str(), "HELD.TSK", mode), -1) << mode;
    EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD) << mode;
  }
  EXPECT_EQ(file_open(dir.c_str(), "held.tsk", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(file_open_path(at("HELD.TSK").c_str(), OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(file_replace(dir.c_str(), "NEW.TMP", "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(read_file_bytes(at("HELD.TSK")), bytes("precious"));

  held.let_go();
  int fd = file_open(dir.c_str(), "HELD.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  // Within one process a second open is refused as well.
  EXPECT_EQ(file_open(dir.c_str(), "HELD.TSK", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  file_close(fd);
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), 0);
  EXPECT_FALSE(file_exists(at("HELD.TSK")));
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
}

TEST_F(FileIo, ReplaceRenamesOverTheExistingSpelling) {
  write_file_bytes(at("memo.mmo"), bytes("old"));
  write_file_bytes(at("MEMO.$$$"), bytes("new"));
  EXPECT_EQ(file_replace(dir.c_str(), "MEMO.$$$", "MEMO.MMO"), 0);
  EXPECT_EQ(read_file_bytes(at("memo.mmo")), bytes("new"));
  // One file, under the spelling it had: no second copy, no scratch left.
  EXPECT_EQ(find_files(dir.c_str(), "MEMO.*"), std::vector<std::string>{"MEMO.MMO"});
  EXPECT_EQ(file_replace(dir.c_str(), "MEMO.$$$", "MEMO.MMO"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
}

TEST_F(FileIo, NamesResolveCaseInsensitivelyAndNewNamesKeepTheirCase) {
  write_file_bytes(at("proj1.tsk"), bytes("lower"));
  int fd = file_open(dir.c_str(), "PROJ1.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "lower");
  file_close(fd);

  // Creating modes open the existing file rather than a second one.
  fd = file_open(dir.c_str(), "PROJ1.TSK", OPEN_APPEND);
  ASSERT_GE(fd, 0);
  file_write(fd, "+", 1);
  file_close(fd);
  EXPECT_FALSE(file_exists(at("PROJ1.TSK")));
  EXPECT_EQ(read_file_bytes(at("proj1.tsk")), bytes("lower+"));

  fd = file_open(dir.c_str(), "New.Tsk", OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_TRUE(file_exists(at("New.Tsk")));

  EXPECT_EQ(file_delete(dir.c_str(), "Proj1.TSK"), 0);
  EXPECT_FALSE(file_exists(at("proj1.tsk")));
}

TEST_F(FileIo, Cp437NamesAreUtf8OnDisk) {
  // Memo names use CP437 letters such as 0x9A (Ü) and 0x8E (Ä).
  const std::string memo = "AAA\x8E" "00\x9A\x9A.MMO";
  int fd = file_open(dir.c_str(), memo.c_str(), OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  file_write(fd, "memo", 4);
  file_close(fd);
  EXPECT_TRUE(file_exists(at("AAA\xC3\x84" "00\xC3\x9C\xC3\x9C.MMO")));  // AAAÄ00ÜÜ.MMO
  EXPECT_EQ(find_files(dir.c_str(), "*.mmo"), std::vector<std::string>{memo});

  // An ASCII case difference still resolves; CP437 letters are not folded.
  fd = file_open(dir.c_str(), "aaa\x8E" "00\x9A\x9A.mmo", OPEN_READ);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "memo");
  file_close(fd);
  EXPECT_EQ(file_open(dir.c_str(), "AAA\x84" "00\x9A\x9A.MMO", OPEN_READ), -1);  // 0x84 is ä
  EXPECT_EQ(file_delete(dir.c_str(), memo.c_str()), 0);
  EXPECT_TRUE(find_files(dir.c_str(), "*.MMO").empty());
}

TEST_F(FileIo, FindFilesListsRegular83NamesSortedUpperCase) {
  for (const char *name : {"b.tsk", "A.TSK", "c.Tsk", "longername.tsk", "two.dots.tsk", "has blank.tsk",
                           "x.exp", "README", "\xC3\x9C.TSK" /* Ü */, "\xE6\x97\xA5.TSK" /* no CP437 */,
                           ".TSK", "NOEXT.", "ab.tsk2"})
    write_file_bytes(at(name), bytes("x"));
  ASSERT_EQ(mkdir(at("D.TSK").c_str(), 0755), 0);
  ASSERT_EQ(symlink("A.TSK", at("LINK.TSK").c_str()), 0);
  ASSERT_EQ(symlink("D.TSK", at("DLINK.TSK").c_str()), 0);

  EXPECT_EQ(find_files(dir.c_str(), "*.tsk"),
            (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "LINK.TSK", "\x9A.TSK"}));
  EXPECT_EQ(find_files(dir.c_str(), "?.T?K"), (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "\x9A.TSK"}));
  EXPECT_EQ(find_files(dir.c_str(), "*.EXP"), std::vector<std::string>{"X.EXP"});
  EXPECT_EQ(find_files(dir.c_str(), "R*"), std::vector<std::string>{"README"});
  // As on DOS, "*.*" also takes names without extension.
  EXPECT_EQ(find_files(dir.c_str(), "*.*"),
            (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "LINK.TSK", "README", "X.EXP", "\x9A.TSK"}));
  EXPECT_TRUE(find_files((dir + "/none").c_str(), "*.TSK").empty());
}

TEST_F(FileIo, FaultInjectionFailsTheNthCall) {
  write_file_bytes(at("F.TSK"), bytes("0123456789"));

  fault_fail_nth_open(2);
  int fd = file_open(dir.c_str(), "F.TSK", OPEN_READ);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_EQ(file_open_path(at("F.TSK").c_str(), OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_OTHER);
  fd = file_open(dir.c_str(), "F.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);

  char buf[16];
  fault_fail_nth_read(2);
  EXPECT_EQ(file_read(fd, buf, 2), 2);
  EXPECT_EQ(file_read(fd, buf, 2), -1);
  EXPECT_EQ(file_read(fd, buf, 2), 2);

  fault_short_nth_read(1, 3);
  file_seek(fd, 0, 0);
  EXPECT_EQ(file_read(fd, buf, 8), 3);
  EXPECT_EQ(file_read(fd, buf, 8), 7);

  fault_fail_nth_write(1);
  file_seek(fd, 0, 0);
  EXPECT_EQ(file_write(fd, "AB", 2), -1);
  EXPECT_EQ(file_write(fd, "CD", 2), 2);
  file_close(fd);
  EXPECT_EQ(read_file_bytes(at("F.TSK")), bytes("CD23456789"));

  fault_fail_nth_open(1);
  fault_fail_nth_read(1);
  fault_fail_nth_write(1);
  fault_short_nth_read(1, 1);
  fault_reset();
  fd = file_open(dir.c_str(), "F.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_read(fd, buf, 4), 4);
  EXPECT_EQ(file_write(fd, "x", 1), 1);
  file_close(fd);
}

TEST(Cp437, TablesCoverEveryByteAndRoundTrip) {
  EXPECT_EQ(cp437_to_unicode(0x00), 0x20u);
  EXPECT_EQ(cp437_to_unicode(0x01), 0x263Au);  // ☺
  EXPECT_EQ(cp437_to_unicode(0x0A), 0x25D9u);  // ◙
  EXPECT_EQ(cp437_to_unicode(0x1F), 0x25BCu);  // ▼
  EXPECT_EQ(cp437_to_unicode(0x7F), 0x2302u);  // ⌂
  EXPECT_EQ(cp437_to_unicode(0x9A), 0xDCu);    // Ü
  EXPECT_EQ(cp437_to_unicode(0xC4), 0x2500u);  // ─
  EXPECT_EQ(cp437_to_unicode(0xFF), 0xA0u);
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
  EXPECT_FALSE(utf8_to_cp437("\xC0\xAF|\xE2\x94|\xED\xA0\x80", back));
  EXPECT_EQ(back, "??|??|???");
}

}  // namespace
