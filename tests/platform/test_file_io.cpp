/*
 * Exercises the file layer on real files in a temporary directory made anew for each test. Names
 * go in as a directory plus a CP437 name and are matched without regard to ASCII case; the tests
 * then look at the disk by exact path to see which spelling was really used. A failing call
 * returns -1 and leaves its reason in file_last_failure, which has to be read before the next file
 * call. Locks held elsewhere, symbolic links, changes made behind the layer's back and injected
 * faults supply the failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "held_file.h"
#include "platform/file_io.h"
#include "test_support.h"

namespace {

std::vector<unsigned char> bytes(const std::string &s) { return {s.begin(), s.end()}; }

// Gives each test its own directory. Faults are reset before the test and again before the
// cleanup, so one left armed cannot reach the next test.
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
  // Joins the name as it stands, without case matching, so a check through this path sees only
  // that exact spelling on disk.
  std::string at(const std::string &disk_name) const { return dir + "/" + disk_name; }
  // Reads from the current position in pieces of 64 bytes. A failed read ends the loop just as the
  // end of the file does, so the caller notices it only by the missing bytes.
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
  // Update mode needs an existing file just as read mode does; only rewrite and append create one.
  EXPECT_EQ(file_open(dir.c_str(), "NONE.TSK", OPEN_UPDATE), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
  EXPECT_FALSE(file_exists(at("NONE.TSK")));
  // A missing directory is reported as missing even in a mode that would create the file.
  EXPECT_EQ(file_open((dir + "/nodir").c_str(), "X.TSK", OPEN_REWRITE), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);

  // The mask is fixed so that the 0644 check below does not depend on how the tests were started.
  // It belongs to the whole process, so it is put back straight after the file is made.
  mode_t old_mask = umask(022);
  int fd = file_open(dir.c_str(), "A.TSK", OPEN_REWRITE);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_NONE);
  EXPECT_EQ(file_write(fd, "hello world", 11), 11);
  // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. The result
  // is the new position.
  EXPECT_EQ(file_seek(fd, 6, 0), 6);
  // A read of zero bytes succeeds even without a buffer.
  EXPECT_EQ(file_read(fd, nullptr, 0), 0);
  EXPECT_EQ(read_all(fd), "world");
  // The file is 11 bytes long, so 5 before the end is 6; one further from there is 7.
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
  // Deleting must refuse a directory too; the next check shows that it is still there.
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
  // The hold has to come from another process, and holding confirms that it is in place before
  // anything is tried against it.
  HeldFile held(dir, "HELD.TSK");
  ASSERT_TRUE(held.holding);

  // Rewrite is the telling mode: emptying the file before finding the lock would lose its content,
  // which the comparison with "precious" further down would show.
  for (int mode : {OPEN_READ, OPEN_UPDATE, OPEN_REWRITE, OPEN_APPEND}) {
    EXPECT_EQ(file_open(dir.c_str(), "HELD.TSK", mode), -1) << mode;
    EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD) << mode;
  }
  // Another spelling leads to the same file and therefore to the same lock.
  EXPECT_EQ(file_open(dir.c_str(), "held.tsk", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(file_open_path(at("HELD.TSK").c_str(), OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  // Here the target is the held file; replacing it would swap the content under its holder.
  EXPECT_EQ(file_replace(dir.c_str(), "NEW.TMP", "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  EXPECT_EQ(read_file_bytes(at("HELD.TSK")), bytes("precious"));

  held.let_go();
  // With the hold gone the same name opens, so the refusals above came from the lock and not from
  // the name or the mode.
  int fd = file_open(dir.c_str(), "HELD.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  // Within one process a second open is refused as well.
  EXPECT_EQ(file_open(dir.c_str(), "HELD.TSK", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  file_close(fd);
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), 0);
  EXPECT_FALSE(file_exists(at("HELD.TSK")));
  // A second delete finds nothing and says so instead of succeeding quietly.
  EXPECT_EQ(file_delete(dir.c_str(), "HELD.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
}

TEST_F(FileIo, ReplaceRenamesOverTheExistingSpelling) {
  write_file_bytes(at("memo.mmo"), bytes("old"));
  write_file_bytes(at("MEMO.$$$"), bytes("new"));
  EXPECT_EQ(file_replace(dir.c_str(), "MEMO.$$$", "MEMO.MMO"), 0);
  // find_files reports upper-case names, so it cannot tell which spelling is on disk; reading the
  // lower-case path can.
  EXPECT_EQ(read_file_bytes(at("memo.mmo")), bytes("new"));
  // One file, under the spelling it had: no second copy, no scratch left.
  EXPECT_EQ(find_files(dir.c_str(), "MEMO.*"), std::vector<std::string>{"MEMO.MMO"});
  // The scratch file was used up by the first replace, so its name is now missing.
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

  // No existing name matches, so the file is created with the mixed case it was given.
  fd = file_open(dir.c_str(), "New.Tsk", OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_TRUE(file_exists(at("New.Tsk")));

  EXPECT_EQ(file_delete(dir.c_str(), "Proj1.TSK"), 0);
  EXPECT_FALSE(file_exists(at("proj1.tsk")));
}

// The directory's names are remembered once it has been searched; whatever
// another program does to it afterwards, even at once after a change of our
// own, a case-differing name is found exactly as a fresh search finds it.
TEST_F(FileIo, ChangesMadeOutsideAreSeenByLaterSearches) {
  // Append mode creates a missing file and leaves the content of an existing one alone, so this is
  // harmless on either.
  auto create = [&](const char *name) {
    int fd = file_open(dir.c_str(), name, OPEN_APPEND);
    if (fd >= 0) file_close(fd);
    return fd >= 0;
  };
  // Reads the directory itself, independently of the names the file layer remembers. Names
  // beginning with a dot are left out, unlike in entries further down.
  auto names = [&] {
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  };
  // These creations make the layer search the directory, so it has remembered names that can go
  // stale later.
  for (const char *name : {"M1.MMO", "M2.MMO", "M3.MMO"}) ASSERT_TRUE(create(name));

  // A lower-case file copied in right after our own create is opened, never
  // shadowed by a second file.
  ASSERT_TRUE(create("M4.MMO"));
  write_file_bytes(at("out.mmo"), bytes("outside"));
  int fd = file_open(dir.c_str(), "OUT.MMO", OPEN_APPEND);
  ASSERT_GE(fd, 0);
  file_write(fd, "+", 1);
  file_close(fd);
  EXPECT_EQ(read_file_bytes(at("out.mmo")), bytes("outside+"));
  // The existing out.mmo counts as the same name, so exclusive creation has to refuse.
  EXPECT_EQ(file_create_exclusive(dir.c_str(), "OUT.MMO"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_EXISTS);
  // The result 1 means that the target name is already taken, here by out.mmo in another case;
  // M1.MMO keeps its name, as the listing shows.
  EXPECT_EQ(file_rename_new(dir.c_str(), "M1.MMO", "Out.Mmo"), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"M1.MMO", "M2.MMO", "M3.MMO", "M4.MMO", "out.mmo"}));

  // Renamed and removed outside: the old spelling is gone, the new one found.
  ASSERT_EQ(rename(at("out.mmo").c_str(), at("moved.mmo").c_str()), 0);
  EXPECT_EQ(file_open(dir.c_str(), "OUT.MMO", OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_MISSING);
  // The result 0 stands for a real file, so this also proves that moved.mmo is found under a
  // different case.
  EXPECT_EQ(file_is_link(dir.c_str(), "MOVED.MMO"), 0);
  ASSERT_EQ(unlink(at("M2.MMO").c_str()), 0);
  // M2.MMO was removed outside. A stale memory of it would make this creation fail or bring back
  // the old spelling.
  fd = file_create_exclusive(dir.c_str(), "m2.mmo");
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_TRUE(file_exists(at("m2.mmo")));
  EXPECT_EQ(file_delete(dir.c_str(), "moved.MMO"), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"M1.MMO", "M3.MMO", "M4.MMO", "m2.mmo"}));

  // A link planted beside a real spelling never wins over it.
  ASSERT_EQ(symlink("/nonexistent", at("m3.MMO").c_str()), 0);
  // The requested spelling matches neither entry exactly. Following the link would fail or create
  // something elsewhere, so success means that M3.MMO was opened.
  fd = file_open(dir.c_str(), "m3.mmo", OPEN_APPEND);
  EXPECT_GE(fd, 0);
  if (fd >= 0) file_close(fd);
  // The four files plus the link; the open added no further entry.
  EXPECT_EQ(names().size(), 5u);

  // The directory replaced by another of the same name: its names are read anew.
  std::string old = dir + "-old";
  ASSERT_EQ(rename(dir.c_str(), old.c_str()), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  write_file_bytes(at("late.mmo"), bytes("late"));
  // M1.MMO still exists in the renamed directory, so finding it here would mean that the old names
  // were still in use.
  EXPECT_EQ(file_open(dir.c_str(), "M1.MMO", OPEN_READ), -1);
  fd = file_open(dir.c_str(), "LATE.MMO", OPEN_READ);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "late");
  file_close(fd);
  // The renamed directory lies outside dir, so the fixture's cleanup would not reach it.
  remove_tree(old);
}

TEST_F(FileIo, Cp437NamesAreUtf8OnDisk) {
  // Memo names use CP437 letters such as 0x9A (Ü) and 0x8E (Ä).
  const std::string memo = "AAA\x8E" "00\x9A\x9A.MMO";
  int fd = file_open(dir.c_str(), memo.c_str(), OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  file_write(fd, "memo", 4);
  file_close(fd);
  // Each CP437 letter becomes two bytes on disk: 0x8E turns into C3 84 and 0x9A into C3 9C.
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
  // The names left out each break one rule: a base over 8 characters, two dots, a blank, a letter
  // CP437 lacks, no base, a dot with nothing after it, or an extension over 3. A.TSK and a.tsk
  // become the same upper-case name and are listed once.
  for (const char *name : {"b.tsk", "A.TSK", "a.tsk", "c.Tsk", "longername.tsk", "two.dots.tsk", "has blank.tsk",
                           "x.exp", "README", "\xC3\x9C.TSK" /* Ü */, "\xE6\x97\xA5.TSK" /* no CP437 */,
                           ".TSK", "NOEXT.", "ab.tsk2"})
    write_file_bytes(at(name), bytes("x"));
  ASSERT_EQ(mkdir(at("D.TSK").c_str(), 0755), 0);
  // A link to a regular file is listed, although opening a link inside the directory is refused; a
  // link to a directory is left out like the directory itself.
  ASSERT_EQ(symlink("A.TSK", at("LINK.TSK").c_str()), 0);
  ASSERT_EQ(symlink("D.TSK", at("DLINK.TSK").c_str()), 0);

  // Order is by unsigned byte value, so 0x9A comes after the ASCII letters.
  EXPECT_EQ(find_files(dir.c_str(), "*.tsk"),
            (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "LINK.TSK", "\x9A.TSK"}));
  // A question mark stands for exactly one character, so LINK.TSK drops out while 0x9A, two bytes
  // on disk, still counts as one.
  EXPECT_EQ(find_files(dir.c_str(), "?.T?K"), (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "\x9A.TSK"}));
  EXPECT_EQ(find_files(dir.c_str(), "*.EXP"), std::vector<std::string>{"X.EXP"});
  EXPECT_EQ(find_files(dir.c_str(), "R*"), std::vector<std::string>{"README"});
  // As on DOS, "*.*" also takes names without extension.
  EXPECT_EQ(find_files(dir.c_str(), "*.*"),
            (std::vector<std::string>{"A.TSK", "B.TSK", "C.TSK", "LINK.TSK", "README", "X.EXP", "\x9A.TSK"}));
  EXPECT_TRUE(find_files((dir + "/none").c_str(), "*.TSK").empty());
}

// Names that differ at every position and in length come back in byte
// order, as a plain sort of them gives it, and the fixed-size names are the
// same names.
TEST_F(FileIo, FindFilesSortsNamesDifferingAnywhere) {
  // Mixes characters that sort before, between and after the letters, and has no lower case, so
  // the names come back unchanged.
  const char alphabet[] = "0AZ_~!-9BY";
  std::vector<std::string> expected;
  unsigned seed = 7;
  // A linear congruential generator with a fixed seed, so each run uses the same names. The upper
  // bits are taken because the low bits of such a generator repeat after a short cycle.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 400; ++i) {
    std::string name;
    // The base gets 1 to 8 characters and the extension 1 to 3, so each name fits the 8.3 form and
    // must be listed.
    for (unsigned n = 1 + next() % 8; n > 0; --n) name += alphabet[next() % 10];
    name += '.';
    for (unsigned n = 1 + next() % 3; n > 0; --n) name += alphabet[next() % 10];
    write_file_bytes(at(name.c_str()), bytes("x"));
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  // Short names can come up twice, and both writes then go to one file. unique removes only
  // neighbouring duplicates, so the sort has to come first.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::vector<std::string> found = find_files(dir.c_str(), "*.*");
  EXPECT_EQ(found, expected);
  std::vector<ShortFileName> short_names = find_short_files(dir.c_str(), "*.*");
  // Stops here on different lengths, since the loop below indexes both lists by the same position.
  ASSERT_EQ(short_names.size(), found.size());
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(short_names[i].text, found[i]);
}

// Entries of a directory as they are on disk (scratch files included).
std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list.
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir returns names in no particular order, so they are sorted for comparison.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileIo, LinksInTheDataDirectoryAreRefusedNeverFollowed) {
  std::string outside = make_temp_dir();
  write_file_bytes(outside + "/settings", bytes("printer codes and dial strings"));
  ASSERT_EQ(symlink((outside + "/settings").c_str(), at("TSK.CFG").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/made").c_str(), at("NEWF.TSK").c_str()), 0);  // dangling
  // Reached below as LOWER.TSK, so the link check must also hold for a name found by case
  // matching.
  ASSERT_EQ(symlink((outside + "/settings").c_str(), at("lower.tsk").c_str()), 0);
  write_file_bytes(at("NEW.TMP"), bytes("newer"));

  for (const char *name : {"TSK.CFG", "NEWF.TSK", "LOWER.TSK"})
    for (int mode : {OPEN_READ, OPEN_UPDATE, OPEN_REWRITE, OPEN_APPEND}) {
      EXPECT_EQ(file_open(dir.c_str(), name, mode), -1) << name << " " << mode;
      EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK) << name << " " << mode;
    }
  // The target does not exist, yet the link itself occupies the name; the reason is therefore LINK
  // and not EXISTS.
  EXPECT_EQ(file_create_exclusive(dir.c_str(), "NEWF.TSK"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK);
  const std::string text = "new settings";
  EXPECT_EQ(file_write_new(dir.c_str(), "TSK.CFG", text.data(), (long)text.size()), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK);
  EXPECT_EQ(file_replace(dir.c_str(), "NEW.TMP", "TSK.CFG"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK);
  // The source of a replace is checked as well as its target.
  EXPECT_EQ(file_replace(dir.c_str(), "TSK.CFG", "OTHER.CFG"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK);
  // Even the link itself is not removed.
  EXPECT_EQ(file_delete(dir.c_str(), "TSK.CFG"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_LINK);

  // Nothing outside was cut, made or moved; the links are still there.
  EXPECT_EQ(read_file_bytes(outside + "/settings"), bytes("printer codes and dial strings"));
  // A followed dangling link would have left a file named "made" here.
  EXPECT_EQ(entries(outside), std::vector<std::string>{"settings"});
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"NEW.TMP", "NEWF.TSK", "TSK.CFG", "lower.tsk"}));
  remove_tree(outside);
}

TEST_F(FileIo, DataDirectoryMayBeALinkAndARealFileWinsOverALinkedSpelling) {
  write_file_bytes(at("proj.tsk"), bytes("real"));
  ASSERT_EQ(symlink("proj.tsk", at("PROJ.tsk").c_str()), 0);
  std::string linked = dir + "-link";
  ASSERT_EQ(symlink(dir.c_str(), linked.c_str()), 0);
  // PROJ.TSK matches both proj.tsk and PROJ.tsk only by ignoring case, so the regular file has to
  // be preferred over the link. The directory path itself may go through a link.
  int fd = file_open(linked.c_str(), "PROJ.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "real");
  file_close(fd);
  // Removes only the link; the directory behind it is left to the fixture.
  unlink(linked.c_str());
}

TEST_F(FileIo, WriteNewReplacesWholeOrLeavesTheOldFile) {
  const std::string first = "first", second = "second version";
  EXPECT_EQ(file_write_new(dir.c_str(), "TSK.CFG", first.data(), (long)first.size()), 0);
  EXPECT_EQ(read_file_bytes(at("TSK.CFG")), bytes(first));
  // The lower-case name replaces the existing TSK.CFG rather than adding a second file.
  EXPECT_EQ(file_write_new(dir.c_str(), "tsk.cfg", second.data(), (long)second.size()), 0);
  EXPECT_EQ(read_file_bytes(at("TSK.CFG")), bytes(second));

  // The failed write must hit before the old file is touched, since the old content is checked
  // below.
  fault_fail_nth_write(1);
  EXPECT_EQ(file_write_new(dir.c_str(), "TSK.CFG", first.data(), (long)first.size()), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_OTHER);
  {
    HeldFile held(dir, "TSK.CFG");
    ASSERT_TRUE(held.holding);
    EXPECT_EQ(file_write_new(dir.c_str(), "TSK.CFG", first.data(), (long)first.size()), -1);
    EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  }
  EXPECT_EQ(read_file_bytes(at("TSK.CFG")), bytes(second));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TSK.CFG"});  // no scratch left behind
}

TEST_F(FileIo, ExclusiveAndScratchCreation) {
  int fd = file_create_exclusive(dir.c_str(), "NEW.TSK");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_open(dir.c_str(), "NEW.TSK", OPEN_READ), -1);  // created locked
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_HELD);
  file_close(fd);
  EXPECT_EQ(file_create_exclusive(dir.c_str(), "new.tsk"), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_EXISTS);

  std::string a, b;
  // The chosen name comes back through the last argument. Two calls for the same target must give
  // different names, so that two writers do not share a scratch file.
  int fa = file_create_scratch(dir.c_str(), "NEW.TSK", a);
  int fb = file_create_scratch(dir.c_str(), "NEW.TSK", b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  // Scratch files stay out of the listing even for "*.*", while entries would show them.
  EXPECT_EQ(find_files(dir.c_str(), "*.*"), std::vector<std::string>{"NEW.TSK"});
  EXPECT_EQ(file_write(fa, "whole", 5), 5);
  file_close(fa);
  file_close(fb);
  EXPECT_EQ(file_replace(dir.c_str(), a.c_str(), "NEW.TSK"), 0);
  EXPECT_EQ(file_delete(dir.c_str(), b.c_str()), 0);
  EXPECT_EQ(read_file_bytes(at("NEW.TSK")), bytes("whole"));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"NEW.TSK"});
}

TEST_F(FileIo, SyncBatchMakesWritesDurableAndCountsAsASync) {
  // The batch is opened before the writes it covers. The file is closed without a file_sync of its
  // own, and ending the batch is the step whose result tells whether the sync worked.
  int batch = file_begin_sync_batch(dir.c_str());
  ASSERT_GE(batch, 0);
  int fd = file_open(dir.c_str(), "B.MMO", OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_write(fd, "text", 4), 4);
  file_close(fd);
  EXPECT_EQ(file_end_sync_batch(batch), 0);
  EXPECT_EQ(read_file_bytes(at("B.MMO")), bytes("text"));

  // The only sync in this batch is the one at its end, so that is the call that fails.
  fault_fail_nth_sync(1);
  batch = file_begin_sync_batch(dir.c_str());
  ASSERT_GE(batch, 0);
  EXPECT_EQ(file_end_sync_batch(batch), -1);
  // A failed begin can be passed straight on: its -1 makes the end fail too.
  EXPECT_EQ(file_end_sync_batch(-1), -1);
  EXPECT_EQ(file_begin_sync_batch((dir + "/missing").c_str()), -1);
}

TEST_F(FileIo, FaultInjectionFailsTheNthCall) {
  write_file_bytes(at("F.TSK"), bytes("0123456789"));

  // The count runs across file_open and file_open_path together: the first open works, the second
  // fails, and the third works again because a fault strikes once.
  fault_fail_nth_open(2);
  int fd = file_open(dir.c_str(), "F.TSK", OPEN_READ);
  ASSERT_GE(fd, 0);
  file_close(fd);
  EXPECT_EQ(file_open_path(at("F.TSK").c_str(), OPEN_READ), -1);
  EXPECT_EQ(file_last_failure(), OPEN_FAILED_OTHER);
  fd = file_open(dir.c_str(), "F.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);

  char buf[16];
  // Only the second read fails; the third shows that the descriptor is still usable.
  fault_fail_nth_read(2);
  EXPECT_EQ(file_read(fd, buf, 2), 2);
  EXPECT_EQ(file_read(fd, buf, 2), -1);
  EXPECT_EQ(file_read(fd, buf, 2), 2);

  // The first read is cut to 3 bytes although 8 were asked for. The next gets the remaining 10 - 3
  // = 7, so the position advanced by what was really delivered.
  fault_short_nth_read(1, 3);
  file_seek(fd, 0, 0);
  EXPECT_EQ(file_read(fd, buf, 8), 3);
  EXPECT_EQ(file_read(fd, buf, 8), 7);

  // The failed write leaves the position at 0, so "CD" replaces the first two digits and "AB"
  // never reaches the file.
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
  // Clears all four armed faults at once; without it the next open would already fail.
  fault_reset();
  fd = file_open(dir.c_str(), "F.TSK", OPEN_UPDATE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file_read(fd, buf, 4), 4);
  EXPECT_EQ(file_write(fd, "x", 1), 1);
  file_close(fd);
}

}  // namespace
