// Transcript tests of the line-mode update shell: input lines against the
// exact standard output, and the folder's bytes afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "linemode/line_mode.h"
#include "tasks/task_folder.h"
#include "test_support.h"

namespace {

// Slot layout of a folder file: 8-byte header, 184-byte slots (flag + body).
constexpr long SLOT_SIZE = 185 - 1;
constexpr long HOURS_OFFSET = 121;

long hours_position(int record) { return FOLDER_HEADER_SIZE + record * SLOT_SIZE + 1 + HOURS_OFFSET; }

struct TaskSeed {
  uint32_t number;
  const char *hours;  // 7 characters as stored
  bool live;
};

// Feeds the shell its input one line per read, so that a test can look at
// the files (or arm a fault) before a given line is handed over.
struct LineFeeder {
  std::vector<std::string> lines;
  size_t next = 0;
  std::string pending;
  std::function<void(size_t)> before_line;
};

ssize_t feeder_read(void *cookie, char *buffer, size_t size) {
  LineFeeder *feeder = static_cast<LineFeeder *>(cookie);
  if (feeder->pending.empty()) {
    if (feeder->next >= feeder->lines.size()) return 0;
    if (feeder->before_line) feeder->before_line(feeder->next);
    feeder->pending = feeder->lines[feeder->next++];
  }
  size_t n = std::min(size, feeder->pending.size());
  memcpy(buffer, feeder->pending.data(), n);
  feeder->pending.erase(0, n);
  return static_cast<ssize_t>(n);
}

std::vector<std::string> split_after_newlines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Runs the shell on the folders of `directory` on `chunks`, each handed over
// by one read of its input.
std::string run_shell_reads(const char *directory, const std::vector<std::string> &chunks,
                            std::function<void(size_t)> before_line = nullptr, int *result = nullptr) {
  LineFeeder feeder;
  feeder.lines = chunks;
  feeder.before_line = before_line;
  cookie_io_functions_t io = {feeder_read, nullptr, nullptr, nullptr};
  FILE *in = fopencookie(&feeder, "r", io);
  char *buffer = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&buffer, &length);
  int rc = run_line_mode(directory, in, out);
  if (result) *result = rc;
  fclose(in);
  fclose(out);
  std::string text(buffer, length);
  free(buffer);
  return text;
}

// Runs the shell on `input`, one line per read.
std::string run_shell(const char *directory, const std::string &input,
                      std::function<void(size_t)> before_line = nullptr, int *result = nullptr) {
  return run_shell_reads(directory, split_after_newlines(input), before_line, result);
}

// The help text, as the shell prints it at start.
std::string help_text(const char *directory) {
  std::string start = run_shell(directory, "");
  // "\n\n" + help + "-> " + "\n"
  return start.substr(2, start.size() - 2 - 4);
}

class LineModeTest : public ::testing::Test {
 protected:
  std::string dir;
  const char *data_directory = nullptr;  // dir, as the shell takes it
  std::string help;

  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    data_directory = dir.c_str();
    help = help_text(data_directory);
  }
  void TearDown() override {
    fault_reset();
    remove_tree(dir);
  }

  std::string path(const char *name) { return dir + "/" + name; }

  // A folder holding the given tasks in records 1, 2, ... (a task that is not
  // live is written, then its slot freed).
  void make_folder(const char *name, const std::vector<TaskSeed> &tasks) {
    ASSERT_EQ(task_folder_create(data_directory, name, "AAA"), 0);
    FolderHeader header;
    RecordFile *file = record_file_open(data_directory, name, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                        FOLDER_HEADER_SIZE, &header, TASK_RECORDS_PER_PAGE,
                                        TASK_CACHE_PAGES);
    ASSERT_NE(file, nullptr);
    for (const TaskSeed &seed : tasks) {
      int record = record_file_allocate(file);
      ASSERT_GT(record, 0);
      TaskRecord task;
      init_header_record(&task);
      task.task_number = seed.number;
      memcpy(task.hours_worked, seed.hours, 7);
      snprintf(task.description, sizeof task.description, "task at record %d", record);
      ASSERT_NE(record_file_write(file, static_cast<uint16_t>(record), &task, KEEP_FLAG), -1);
    }
    // Freed only now, so that the allocations above do not reuse the slots.
    for (size_t i = 0; i < tasks.size(); i++)
      if (!tasks[i].live) record_file_delete(file, static_cast<uint16_t>(i + 1));
    header.task_count = static_cast<int16_t>(tasks.size());
    ASSERT_EQ(record_file_close(file), 0);
  }

  // hours_worked of a record, read back through the record file.
  std::string hours_of(const char *name, int record) {
    FolderHeader header;
    RecordFile *file = record_file_open(data_directory, name, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                        FOLDER_HEADER_SIZE, &header, TASK_RECORDS_PER_PAGE,
                                        TASK_CACHE_PAGES);
    if (!file) return "<no file>";
    TaskRecord task;
    int flag = record_file_read(file, static_cast<uint16_t>(record), &task);
    record_file_close(file);
    if (flag == -1) return "<no record>";
    return std::string(task.hours_worked, strnlen(task.hours_worked, 8));
  }

  // Offsets of the bytes where two file images differ.
  static std::vector<long> differences(const std::vector<unsigned char> &a,
                                       const std::vector<unsigned char> &b) {
    std::vector<long> out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++)
      if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(static_cast<long>(i));
    return out;
  }

  // Every changed byte lies in the hours_worked field of `record`.
  void expect_only_hours_changed(const std::vector<unsigned char> &before,
                                 const std::vector<unsigned char> &after, int record) {
    std::vector<long> changed = differences(before, after);
    EXPECT_FALSE(changed.empty());
    for (long offset : changed) {
      EXPECT_GE(offset, hours_position(record)) << "byte " << offset;
      EXPECT_LT(offset, hours_position(record) + 7) << "byte " << offset;
    }
  }
};

const std::string UNRECOGNIZED = "\nUnrecognized Command\n\n\n";

TEST_F(LineModeTest, HelpTextIsElevenLinesNamingEveryCommand) {
  int lines = 0;
  for (char c : help) lines += c == '\n';
  EXPECT_EQ(lines, 11);
  EXPECT_EQ(help.back(), '\n');
  for (const char *command : {"FOLDER", "SET", "ADD", "SUB", "TOTAL", "DIR", "HELP", "QUIT"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  // End of input without QUIT ends the shell normally on a fresh line.
  int result = -1;
  EXPECT_EQ(run_shell(data_directory, "", nullptr, &result), "\n\n" + help + "-> \n");
  EXPECT_EQ(result, 0);
}

TEST_F(LineModeTest, SetAddSubTranscriptAndBytes) {
  make_folder("INBASKET", {{12, "   0.00", true}, {13, "   1.00", true}});
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  std::string out = run_shell(data_directory, "folder inbasket\nset 12 7.5\nadd 12 2\nsub 12 9\nquit\nset 13 9\n");
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> Update Performed\nINBASKET-> Update Performed\n"
                                  "INBASKET-> Update Performed\nINBASKET-> ");
  EXPECT_EQ(hours_of("INBASKET", 1), "   0.50");
  EXPECT_EQ(hours_of("INBASKET", 2), "   1.00");  // the line after QUIT was not read
  expect_only_hours_changed(before, read_file_bytes(path("INBASKET.TSK")), 1);
}

TEST_F(LineModeTest, SignedSetValuesAddAndSubtract) {
  make_folder("WORK", {{5, "   2.00", true}});
  std::string out = run_shell(data_directory, "FOLDER WORK\nSET 5 +1.25\nSET 5 -0.25\nADD 5 -1\nSUB 5 -.5\nQUIT\n");
  EXPECT_EQ(out, "\n\n" + help + "-> WORK-> Update Performed\nWORK-> Update Performed\n"
                                  "WORK-> Update Performed\nWORK-> Update Performed\nWORK-> ");
  EXPECT_EQ(hours_of("WORK", 1), "   2.50");
}

TEST_F(LineModeTest, FirstLiveRecordWinsAndLargeNumbersAreDistinct) {
  // Record 1 is a freed slot holding 12; records 3 and 4 both hold 12;
  // 65548 is 12 + 65536, so a 16-bit comparison would confuse them.
  make_folder("DUPS", {{12, "   0.00", false},
                       {65548, "   0.00", true},
                       {12, "   0.00", true},
                       {12, "   0.00", true},
                       {4294967295u, "   0.00", true}});
  std::vector<unsigned char> before = read_file_bytes(path("DUPS.TSK"));
  std::string out = run_shell(data_directory, "folder dups\nset 12 3\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> DUPS-> Update Performed\nDUPS-> ");
  expect_only_hours_changed(before, read_file_bytes(path("DUPS.TSK")), 3);
  EXPECT_EQ(hours_of("DUPS", 3), "   3.00");
  EXPECT_EQ(hours_of("DUPS", 4), "   0.00");

  out = run_shell(data_directory, "folder dups\nset 65548 4\nadd 0004294967295 1\nset 65549 1\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> DUPS-> Update Performed\nDUPS-> Update Performed\n"
                                  "DUPS-> Task Not Found\nDUPS-> ");
  EXPECT_EQ(hours_of("DUPS", 2), "   4.00");
  EXPECT_EQ(hours_of("DUPS", 5), "   1.00");
  EXPECT_EQ(hours_of("DUPS", 3), "   3.00");
}

TEST_F(LineModeTest, WrongWordCountsAndUnknownCommands) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  for (const char *line : {"set 12", "set 12 1 2", "add 12", "sub", "folder", "folder a b",
                           "bogus 1 2", "", "  set 12 1", "set\t12\t1", "foldersomethinglonger x"}) {
    std::string out = run_shell(data_directory, std::string("folder inbasket\n") + line + "\nquit\n");
    EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> " + UNRECOGNIZED + help + "INBASKET-> ")
        << "line '" << line << "'";
  }
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
}

TEST_F(LineModeTest, CommandWordIsCutAtNineteenCharacters) {
  // A word that merely begins with QUIT is not QUIT; HELP and QUIT take no
  // arguments and ignore any that are given.
  std::string out = run_shell(data_directory, "quitxxxxxxxxxxxxxxxxxxx\nhelp me\nquit now\n");
  EXPECT_EQ(out, "\n\n" + help + "-> " + UNRECOGNIZED + help + "-> \n\n" + help + "-> ");
}

// A FOLDER that fails leaves the folder that was open open, so that the
// batch's updates after a mistyped name still go where they went before.
TEST_F(LineModeTest, FolderThatDoesNotOpenKeepsTheOpenFolder) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::string expected_fail = "\nCould Not Open Folder\n" + help;
  std::string out = run_shell(data_directory, "folder inbasket\nfolder nothere\nset 12 2\nfolder ../inbasket\nadd 12 1\n"
                              "folder inbasket\nadd 12 1\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> " + expected_fail + "INBASKET-> Update Performed\nINBASKET-> " +
                     expected_fail + "INBASKET-> Update Performed\nINBASKET-> INBASKET-> Update Performed\n"
                     "INBASKET-> ");
  EXPECT_EQ(hours_of("INBASKET", 1), "   4.00");
  out = run_shell(data_directory, "folder nothere\nset 12 1\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> " + expected_fail + "-> \nNo Task Folder Opened\n\n-> ");
  // Names that could leave the data directory are refused, not opened.
  make_folder("OTHER", {{1, "   1.00", true}});
  for (const char *name : {"../INBASKET", "OTHER/..", "TOOLONGNAME", "A.B"}) {
    out = run_shell(data_directory, std::string("folder ") + name + "\nquit\n");
    EXPECT_EQ(out, "\n\n" + help + "-> " + expected_fail + "-> ") << name;
  }
  // A folder held by another copy of the program does not open either, and
  // the answer says why.
  FolderHeader header;
  RecordFile *held = record_file_open(data_directory, "OTHER", FOLDER_EXTENSION, TASK_BODY_SIZE,
                                      FOLDER_HEADER_SIZE, &header, TASK_RECORDS_PER_PAGE,
                                      TASK_CACHE_PAGES);
  ASSERT_NE(held, nullptr);
  out = run_shell(data_directory, "folder inbasket\nfolder other\nset 12 1\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> \nFolder OTHER Is In Use By Another Copy\n" + help +
                     "INBASKET-> Update Performed\nINBASKET-> ");
  record_file_close(held);

  // A folder file that is a symbolic link is refused by name, and nothing is
  // written where it points.
  ASSERT_EQ(rename(path("OTHER.TSK").c_str(), path("other.elsewhere").c_str()), 0);
  ASSERT_EQ(symlink("other.elsewhere", path("LINKED.TSK").c_str()), 0);
  std::vector<unsigned char> target = read_file_bytes(path("other.elsewhere"));
  out = run_shell(data_directory, "folder linked\nset 1 5\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> \nFolder LINKED Is A Symbolic Link - Refused\n" + help +
                     "-> \nNo Task Folder Opened\n\n-> ");
  EXPECT_EQ(read_file_bytes(path("other.elsewhere")), target);
}

TEST_F(LineModeTest, UpdatesWithoutAFolderOrATask) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::string out = run_shell(data_directory, "add 12 1\nfolder inbasket\nset abc 1\nset -1 1\nset 4294967296 1\n"
                              "set 12x 1\nset 99 1\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> \nNo Task Folder Opened\n\n-> INBASKET-> Invalid Task Number\n"
                                  "INBASKET-> Invalid Task Number\nINBASKET-> Invalid Task Number\n"
                                  "INBASKET-> Invalid Task Number\nINBASKET-> Task Not Found\n"
                                  "INBASKET-> ");
  EXPECT_EQ(hours_of("INBASKET", 1), "   1.00");
}

TEST_F(LineModeTest, ValuesThatCannotBeStoredChangeNothing) {
  make_folder("INBASKET", {{1, "   0.00", true}, {2, "  junk ", true}, {3, "       ", true}});
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  struct Case {
    const char *line;
    const char *answer;
  } cases[] = {
      {"set 1 abc", "Invalid Hours Value - Task Unchanged\n"},
      {"add 1 1.2.3", "Invalid Hours Value - Task Unchanged\n"},
      {"set 1 1e3", "Invalid Hours Value - Task Unchanged\n"},
      {"set 1 +", "Invalid Hours Value - Task Unchanged\n"},
      {"set 1 10000", "Hours Out Of Range - Task Unchanged\n"},
      {"set 1 9999.996", "Hours Out Of Range - Task Unchanged\n"},
      {"sub 1 1000", "Invalid Hours Value - Task Unchanged\n"},
      // No form takes hours worked below zero: neither may an update.
      {"set 1 -3", "Invalid Hours Value - Task Unchanged\n"},
      {"sub 1 0.01", "Invalid Hours Value - Task Unchanged\n"},
      {"add 1 -0.005", "Invalid Hours Value - Task Unchanged\n"},
      {"add 2 1", "Stored Hours Not Numeric - Task Unchanged\n"},
      {"set 2 1", "Stored Hours Not Numeric - Task Unchanged\n"},
  };
  for (const Case &c : cases) {
    std::string out = run_shell(data_directory, std::string("folder inbasket\n") + c.line + "\nquit\n");
    EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> " + c.answer + "INBASKET-> ") << c.line;
  }
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);

  // The limits themselves fit; blank hours count as none booked yet.
  std::string out = run_shell(data_directory, "folder inbasket\nset 1 9999.99\nsub 1 9999.99\nsub 1 0.004\nadd 3 1.5\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> Update Performed\nINBASKET-> Update Performed\n"
                                  "INBASKET-> Update Performed\nINBASKET-> Update Performed\nINBASKET-> ");
  EXPECT_EQ(hours_of("INBASKET", 1), "   0.00");
  EXPECT_EQ(hours_of("INBASKET", 3), "   1.50");
}

TEST_F(LineModeTest, Total) {
  struct Case {
    const char *line;
    const char *answer;
  } cases[] = {
      {"total 1+2 3.5", "Total is   6.50\n"},
      {"TOTAL", "Total is   0.00\n"},
      {"total ++1 +  -2.25+", "Total is  -1.25\n"},
      {"total 1234.5 1", "Total is 1235.50\n"},
      {"total 1 x 2", "Non-Numeric Data Error\n\n"},
      {"total 1-2", "Non-Numeric Data Error\n\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run_shell(data_directory, std::string(c.line) + "\nquit\n"), "\n\n" + help + "-> " + c.answer + "-> ")
        << c.line;
}

TEST_F(LineModeTest, DirListsFoldersSortedOrSaysNone) {
  EXPECT_EQ(run_shell(data_directory, "dir\nquit\n"), "\n\n" + help + "-> \n(No Folders)\n\n-> ");
  make_folder("ZETA", {});
  make_folder("ALPHA", {});
  write_file_bytes(path("mixed.tsk"), {});
  write_file_bytes(path("NOTES.TXT"), {});
  std::string rule;
  for (int i = 0; i < 20; i++) rule += "\u2500";
  EXPECT_EQ(run_shell(data_directory, "dir\nquit\n"), "\n\n" + help + "-> \nList of Task Folders\n" + rule +
                                          "\n  ALPHA\n  MIXED\n  ZETA\n\n-> ");
}

TEST_F(LineModeTest, LongLinesAreRefusedWholeAndCarriageReturnsDropped) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::string fits = "set 12 " + std::string(80, '0') + "2";          // 88 characters
  std::string limit = "set 12 " + std::string(81, '0') + "3";         // 89 characters
  std::string over = "set 12 " + std::string(82, '0') + "4";          // 90 characters
  std::string refused = "Line Too Long - Ignored (89 Characters At Most)\n";
  std::string out = run_shell(data_directory, "folder inbasket\r\n" + over + "\n" + fits + "\n" + limit + "\r\n" +
                              std::string(500, 'x') + "\nquit\r\n");
  // 81 zeros and a digit are beyond what a word may hold, so they are not a
  // number; the refused lines are not seen as commands at all.
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> " + refused +
                     "INBASKET-> Invalid Hours Value - Task Unchanged\n"
                     "INBASKET-> Invalid Hours Value - Task Unchanged\nINBASKET-> " +
                     refused + "INBASKET-> ");
  out = run_shell(data_directory, "folder inbasket\r\nset 12 " + std::string(60, '0') + "5\r\nquit\r\n");
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> Update Performed\nINBASKET-> ");
  EXPECT_EQ(hours_of("INBASKET", 1), "   5.00");
}

TEST_F(LineModeTest, EachUpdateReachesTheFileBeforeItIsConfirmed) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  // The shell holds the folder's lock while it runs, so the bytes are read
  // as they are on disk and decoded from a copy.
  std::vector<unsigned char> during;
  run_shell(data_directory, "folder inbasket\nset 12 7\nset 12 8\n", [&](size_t line) {
    if (line == 2) during = read_file_bytes(path("INBASKET.TSK"));
  });
  write_file_bytes(path("COPY.TSK"), during);
  EXPECT_EQ(hours_of("COPY", 1), "   7.00");
  EXPECT_EQ(hours_of("INBASKET", 1), "   8.00");
}

TEST_F(LineModeTest, AFailedWriteIsReportedAndChangesNothing) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  int result = -1;
  std::string out = run_shell(data_directory, "folder inbasket\nset 12 7\nquit\n", [&](size_t line) {
    if (line == 1) fault_fail_nth_write(1);
  }, &result);
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> Disk Write Error - Update Not Saved\nINBASKET-> ");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
}

// Under a file-size limit a write fails (SIGXFSZ is ignored): the shell
// reports it like a full disk and goes on with the batch instead of dying.
TEST_F(LineModeTest, FileSizeLimitIsAFailedWriteNotDeath) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  std::vector<unsigned char> before = read_file_bytes(path("INBASKET.TSK"));
  FILE *f = fopen((dir + "/input").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("folder inbasket\nset 12 7\ndir\n", f);
  fclose(f);
  std::string out;
  int status = run_command("ulimit -f 0; " + built_program("worklark") + " '-d" + dir + "' -u < '" + dir + "/input'", &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Disk Write Error - Update Not Saved"), std::string::npos) << out;
  EXPECT_NE(out.find("List of Task Folders"), std::string::npos) << out;  // the batch went on
  EXPECT_EQ(read_file_bytes(path("INBASKET.TSK")), before);
}

TEST_F(LineModeTest, FolderWithANonAsciiNameOpensAsDirListsIt) {
  make_folder("\x9A" "MLAUT", {{1, "   1.00", true}});  // CP437 0x9A is U+00DC
  ASSERT_EQ(rename(path("\u00dcMLAUT.TSK").c_str(), path("\u00dcmlaut.TSK").c_str()), 0);
  std::string rule;
  for (int i = 0; i < 20; i++) rule += "\u2500";
  // Input is UTF-8; the name in the prompt goes out as UTF-8 again. A
  // character code page 437 lacks never matches a file.
  std::string out = run_shell(data_directory, "dir\nfolder \u00dcmlaut\nset 1 2\nfolder \u65e5\u672c\nquit\n");
  EXPECT_EQ(out, "\n\n" + help + "-> \nList of Task Folders\n" + rule + "\n  \u00dcMLAUT\n\n-> " +
                     "\u00dcMLAUT-> Update Performed\n\u00dcMLAUT-> \nCould Not Open Folder\n" + help +
                     "\u00dcMLAUT-> ");
  EXPECT_EQ(hours_of("\x9A" "MLAUT", 1), "   2.00");
  // 89 program characters fit however many bytes their UTF-8 takes.
  std::string wide = "total " + std::string(1, '1');
  for (int i = 0; i < 82; i++) wide += "\u00a0";  // CP437 0xFF, a blank of another kind
  EXPECT_EQ(run_shell(data_directory, wide + "\nquit\n"), "\n\n" + help + "-> Non-Numeric Data Error\n\n-> ");
  EXPECT_EQ(run_shell(data_directory, wide + "\u00a0\nquit\n"),
            "\n\n" + help + "-> Line Too Long - Ignored (89 Characters At Most)\n-> ");
}

TEST_F(LineModeTest, ALineWithANulByteIsRefusedWhole) {
  make_folder("WORK", {{5001, "   0.00", true}});
  const char bytes[] = "folder work\nSET 5001 1\0" "2\nset 5001 3\0\n\0quit\nquit\n";
  std::string input(bytes, sizeof bytes - 1);
  std::string refused = "Line Holds A NUL Character - Ignored\n";
  EXPECT_EQ(run_shell(data_directory, input), "\n\n" + help + "-> WORK-> " + refused + "WORK-> " + refused + "WORK-> " +
                                  refused + "WORK-> ");
  EXPECT_EQ(hours_of("WORK", 1), "   0.00");
}

// A folder of 100 tasks spans more pages than the folder cache holds, so
// updates far apart need pages read and written back from the file.
class LineModeDiskTest : public LineModeTest {
 protected:
  void SetUp() override {
    LineModeTest::SetUp();
    std::vector<TaskSeed> tasks;
    for (uint32_t n = 1; n <= 100; n++) tasks.push_back({n, "   0.00", true});
    make_folder("MANY", tasks);
  }
};

TEST_F(LineModeDiskTest, AFailedReadIsSaidAndLaterReadsWork) {
  // Record 1's page is not in the cache once the folder is open.
  std::string out = run_shell(data_directory, "folder many\nset 1 5\nset 1 5\nset 100 1\nset 999 1\nquit\n", [](size_t line) {
    if (line == 1) fault_fail_nth_read(1);
  });
  EXPECT_EQ(out, "\n\n" + help + "-> MANY-> Disk Read Error - Task Unchanged\nMANY-> Update Performed\n"
                                  "MANY-> Update Performed\nMANY-> Task Not Found\nMANY-> ");
  EXPECT_EQ(hours_of("MANY", 1), "   5.00");
  EXPECT_EQ(hours_of("MANY", 100), "   1.00");
}

TEST_F(LineModeDiskTest, AfterAFailedWriteEveryAnswerIsTrue) {
  // A failed page write keeps the update out of the file; a failed sync
  // comes after the new hours reached the file, so they must be written
  // over again before the answer can say they were not saved.
  for (void (*fail)(int) : {fault_fail_nth_write, fault_fail_nth_sync}) {
    std::vector<unsigned char> before = read_file_bytes(path("MANY.TSK"));
    std::string out = run_shell(data_directory, "folder many\nset 1 5\nset 100 7\nset 1 8\nset 50 2\nquit\n", [&](size_t line) {
      if (line == 1) fail(1);
      if (line == 2) {
        EXPECT_EQ(read_file_bytes(path("MANY.TSK")), before);
      }
    });
    EXPECT_EQ(out, "\n\n" + help + "-> MANY-> Disk Write Error - Update Not Saved\nMANY-> Update Performed\n"
                                    "MANY-> Update Performed\nMANY-> Update Performed\nMANY-> ");
    EXPECT_EQ(hours_of("MANY", 1), "   8.00");
    EXPECT_EQ(hours_of("MANY", 100), "   7.00");
    EXPECT_EQ(hours_of("MANY", 50), "   2.00");
    run_shell(data_directory, "folder many\nset 1 0\nset 100 0\nset 50 0\nquit\n");
  }
}

TEST_F(LineModeDiskTest, UpdatesAreSyncedBeforeTheShellWaitsForInput) {
  // Lines handed over one read at a time: nothing more is waiting after each
  // one, so each update is synced before it is confirmed, and a failed sync
  // is no confirmation.
  std::string out = run_shell(data_directory, "folder many\nset 1 5\nset 2 6\nquit\n", [](size_t line) {
    if (line == 1) fault_fail_nth_sync(1);
  });
  EXPECT_EQ(out, "\n\n" + help + "-> MANY-> Disk Write Error - Update Not Saved\nMANY-> Update Performed\n"
                                  "MANY-> ");
  EXPECT_EQ(hours_of("MANY", 1), "   0.00");
  EXPECT_EQ(hours_of("MANY", 2), "   6.00");

  // A batch arriving in one read is synced once it has been worked through,
  // before the shell waits for more (here after TOTAL, its last line).
  out = run_shell_reads(data_directory, {"folder many\n", "set 1 1\nset 2 2\nset 3 3\ntotal 1\n", "quit\n"}, [](size_t line) {
    if (line == 1) fault_fail_nth_sync(1);
  });
  EXPECT_EQ(out, "\n\n" + help + "-> MANY-> Update Performed\nMANY-> Update Performed\nMANY-> Update Performed\n"
                                  "MANY-> Total is   1.00\n"
                                  "Disk Write Error - Updates Since The Last Sync May Be Lost\nMANY-> ");
  EXPECT_EQ(hours_of("MANY", 3), "   3.00");  // written back all the same
}

// The result tells a script whether every command held: 1 when any failed,
// whatever came after it.
TEST_F(LineModeTest, ResultSaysWhetherEveryCommandHeld) {
  make_folder("INBASKET", {{12, "   1.00", true}});
  struct Case {
    std::string input;
    int result;
  } cases[] = {
      {"folder inbasket\nset 12 2\nadd 12 1\nsub 12 1\ntotal 1 2\ndir\nhelp\nquit\n", 0},
      {"", 0},
      {"folder nothere\n", 1},
      {"set 12 1\n", 1},
      {"folder inbasket\nset 99 1\nset 12 1\n", 1},
      {"folder inbasket\nset 12 x\n", 1},
      {"folder inbasket\nsub 12 50\n", 1},
      {"folder inbasket\nset 12 99999\n", 1},
      {"folder inbasket\nset 12\n", 1},
      {"frobnicate\n", 1},
      {"total 1 x\n", 1},
      {"total " + std::string(90, '1') + "\n", 1},
  };
  for (const Case &c : cases) {
    int result = -1;
    run_shell(data_directory, c.input, nullptr, &result);
    EXPECT_EQ(result, c.result) << c.input;
  }
}

// The built program: -D keeps the directory's case, -U runs the shell on
// standard input, and the exit status is 0 when every command held.
TEST_F(LineModeTest, BuiltProgramRunsTheShell) {
  std::string mixed = dir + "/Data.Dir";
  ASSERT_EQ(run_command("mkdir '" + mixed + "'", nullptr), 0);
  data_directory = mixed.c_str();
  make_folder("INBASKET", {{70000, "   0.00", true}});
  write_file_bytes(dir + "/input", {});
  {
    FILE *f = fopen((dir + "/input").c_str(), "w");
    fputs("folder inbasket\nadd 70000 2.5\ndir\n", f);  // no QUIT: end of input ends it
    fclose(f);
  }
  std::string out;
  int status = run_command(built_program("worklark") + " '-d" + mixed + "' -u -c < '" + dir + "/input'", &out);
  EXPECT_EQ(status, 0);
  std::string rule;
  for (int i = 0; i < 20; i++) rule += "\u2500";
  EXPECT_EQ(out, "\n\n" + help + "-> INBASKET-> Update Performed\nINBASKET-> \nList of Task Folders\n" +
                     rule + "\n  INBASKET\n\nINBASKET-> \n");
  EXPECT_EQ(hours_of("INBASKET", 1), "   2.50");

  // A command that failed is exit status 1; the options after -U, not read,
  // are named on standard error.
  status = run_command("echo 'set 1 1' | " + built_program("worklark") + " '-d" + mixed + "' -u -c '-D/elsewhere' 2>&1 >/dev/null", &out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "WORKLARK: options after -U are not read: -c -D/elsewhere\n");

  // A -D directory that does not exist is said so, and the shell does not run.
  status = run_command(built_program("worklark") + " '-d" + dir + "/missing' -u < /dev/null 2>&1", &out);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("missing' does not exist"), std::string::npos) << out;
  EXPECT_EQ(out.find("->"), std::string::npos);
}

}  // namespace
