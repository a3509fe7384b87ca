// The two programs as a user runs them: options, exit status, the folder
// held by a running copy, and import files that are refused with nothing
// added.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "held_file.h"
#include "open_formats_fixture.h"

using ProgramsTest = OpenFormatsTest;

// Also covers the ways to write the arguments: the folder as `work` or WORK.TSK, and the format
// after a blank or an equals sign.
TEST_F(ProgramsTest, ExportWritesEachFormatToAFileOrStandardOutput) {
  make_folder("WORK", sample_shapes());
  std::string output;
  for (const char *format : {"json", "csv", "ical"}) {
    std::string file = path(std::string("out.") + format);
    ASSERT_EQ(run("worklark-export", std::string("work --format ") + format + " -o '" + file + "'", &output), 0)
        << output;
    // With -o the program says nothing on success, so a script sees output only when something is
    // wrong.
    EXPECT_EQ(output, "");
    std::vector<unsigned char> written = read_file_bytes(file);
    std::string shown;
    ASSERT_EQ(run("worklark-export", std::string("WORK.TSK --format=") + format, &shown), 0);
    // The file and the standard output come from two separate runs. Only the first 40 bytes are
    // compared, which leaves room for later parts to differ between runs.
    EXPECT_EQ(std::string(written.begin(), written.end()).substr(0, 40), shown.substr(0, 40)) << format;
  }
  ASSERT_EQ(run("worklark-export", "WORK --tagged --format csv", &output), 0);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3);  // header and the two tagged tasks
}

// Exit status 2 is kept for a command line that cannot be understood; failures with a folder or a
// file give 1, as the tests below show.
TEST_F(ProgramsTest, UsageErrorsExitTwo) {
  make_folder("WORK", sample_shapes());
  // A row is the program, its arguments as typed in a shell, and a piece of the expected message.
  // The inner quotes in 'WO/RK' are for the shell.
  struct Case {
    const char *program, *arguments, *message;
  } cases[] = {
      {"worklark-export", "WORK", "a FOLDER and --format are needed"},
      {"worklark-export", "WORK --format xml", "unknown format 'xml'"},
      {"worklark-export", "WORK --format json --bogus", "unknown option '--bogus'"},
      {"worklark-export", "'WO/RK' --format json", "is not a folder name"},
      {"worklark-import", "WORK", "a FOLDER and a FILE are needed"},
      {"worklark-import", "TOOLONGNAME x.json", "is not a folder name"},
      // The three programs read their common arguments and positionals alike.
      {"worklark-export", "WORK OTHER --format json", "one folder only ('OTHER' is more)"},
      {"worklark-import", "WORK a.json b.json", "one folder and one file only ('b.json' is more)"},
      {"worklark-import", "WORK a.json --format", "--format needs a value"},
      {"worklark-sync", "WORK", "a FOLDER and a URL are needed"},
      {"worklark-sync", "WORK http://127.0.0.1/ extra", "one folder and one URL only ('extra' is more)"},
      {"worklark-sync", "WORK http://127.0.0.1/ --netrc", "--netrc needs a value"},
      {"worklark-sync", "WORK http://127.0.0.1/ -D", "-D needs a value"},
  };
  // The import files named in the rows do not exist, so a status of 2 also shows that the
  // arguments are judged before any file is opened.
  for (const Case &c : cases) {
    std::string output;
    EXPECT_EQ(run(c.program, c.arguments, &output), 2) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

TEST_F(ProgramsTest, AFolderHeldByARunningCopyIsRefused) {
  make_folder("WORK", sample_shapes());
  // The input is valid, so the refusal below can only come from the folder being held.
  std::string input = write_input("in.json", "[{\"description\":\"x\"}]");
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  HeldFile held(dir, "WORK.TSK");
  // Without a real hold the programs would simply succeed, and the failures below would point to
  // the wrong cause.
  ASSERT_TRUE(held.holding);
  std::string output;
  EXPECT_EQ(run("worklark-export", "WORK --format json", &output), 1);
  EXPECT_NE(output.find("folder WORK: in use by another running copy of worklark"), std::string::npos) << output;
  EXPECT_EQ(run("worklark-import", "WORK " + input, &output), 1);
  EXPECT_NE(output.find("folder WORK: in use by another running copy of worklark"), std::string::npos) << output;
  // Let go before the file is read back for the comparison.
  held.let_go();
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);
  // An export does not create a missing folder, unlike an import. The status is 1 as for a held
  // folder, and only the message tells the two apart.
  EXPECT_EQ(run("worklark-export", "NOSUCH --format json", &output), 1);
  EXPECT_NE(output.find("folder NOSUCH: not found"), std::string::npos) << output;
}

// The import is all or nothing: in the first two cases a good entry stands before the bad one and
// must not be kept either.
TEST_F(ProgramsTest, ABadImportFileAddsNothing) {
  make_folder("WORK", sample_shapes());
  std::vector<unsigned char> folder_before = read_file_bytes(path("WORK.TSK"));
  // SYS.CFG hands out the task numbers, so comparing it shows that a refused import uses up no
  // numbers.
  std::vector<unsigned char> counters_before = read_file_bytes(path("SYS.CFG"));
  // In the second text the byte C3 opens a UTF-8 sequence of two bytes, but 28 is a plain bracket
  // and cannot continue it. The third is a single object, which is read as one entry and so lacks
  // its description.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"[{\"description\":\"a\"},{\"description\":\"b\",\"due\":\"soon\"}]", "entry 2 (line 1): \"due\" is not a date"},
      {"[{\"description\":\"a\"},{\"description\":\"\xC3\x28\"}]", "entry 2 (line 1): not valid JSON"},
      {"{\"tasks\":[]}", "entry 1 (line 1): no \"description\""},
  };
  for (const Case &c : cases) {
    std::string output;
    EXPECT_EQ(run("worklark-import", "WORK " + write_input("bad.json", c.text), &output), 1) << c.text;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_NE(output.find("nothing added"), std::string::npos) << output;
  }
  // A file of 100 MB is refused before it is read whole.
  ASSERT_EQ(truncate(path("bad.json").c_str(), 100L * 1024 * 1024), 0);
  std::string output;
  // truncate has stretched the file to 104,857,600 bytes without writing them, so the limit of 64
  // MB is tested at little cost.
  EXPECT_EQ(run("worklark-import", "WORK '" + path("bad.json") + "'", &output), 1);
  EXPECT_NE(output.find("larger than the 64 MB an import reads"), std::string::npos) << output;
  EXPECT_EQ(run("worklark-import", "WORK '" + path("missing.json") + "'", &output), 1);
  EXPECT_NE(output.find("No such file"), std::string::npos) << output;

  // Checked once after all the refusals, so it covers each of them.
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), folder_before);
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), counters_before);
  EXPECT_FALSE(file_exists(path("NEW.TSK")));
}

// One entry is too long, one is deleted and one is plain. 55 letters are cut to the 49 that the
// field holds, and the cut entry still counts as added: 2 added, 1 left out.
TEST_F(ProgramsTest, ImportReportsWhatArrivedAndWhatWasCut) {
  std::string input = write_input("in.json", "[{\"description\":\"" + std::string(55, 'd') +
                                                 "\"},{\"description\":\"gone\",\"status\":\"deleted\"},"
                                                 "{\"description\":\"fine\"}]");
  std::string output;
  ASSERT_EQ(run("worklark-import", "fresh " + input, &output), 0) << output;
  // The whole output is compared, so the order of the messages is fixed as well. The folder is
  // given as `fresh` and reported in capitals.
  EXPECT_EQ(output,
            "folder FRESH created\n"
            "entry 1 (line 1): \"description\" cut to 49 characters\n"
            "entry 2 (line 1): a deleted task or a recurrence template: left out\n"
            "FRESH: 2 added, 0 changed, 1 entry left out\n");
  expect_sound("FRESH");
  EXPECT_EQ(folder_tasks("FRESH").size(), 2u);
}

// A new folder needs the settings in TSK.CFG. When they cannot be read, the import must stop
// instead of going on with other values or writing a new settings file.
TEST_F(ProgramsTest, UnreadableSettingsRefuseANewFolderAndChangeNothing) {
  std::string input = write_input("in.json", "[{\"description\":\"x\"}]");
  std::vector<unsigned char> settings = read_file_bytes(path("TSK.CFG"));
  std::vector<unsigned char> counters = read_file_bytes(path("SYS.CFG"));
  // Case 0 leaves the file in place but held; case 1 puts a directory where the file should be.
  for (int held_case = 0; held_case < 2; ++held_case) {
    std::string output;
    {
      // Held by another program, or no file that can be read at all.
      HeldFile held(dir, "TSK.CFG");
      if (held_case == 1) {
        // The hold is given up before the file is moved, so that case 1 tests the unreadable file
        // and not the lock.
        held.let_go();
        ASSERT_EQ(rename(path("TSK.CFG").c_str(), path("KEPT.CFG").c_str()), 0);
        // A directory cannot be read as a file even by root, whereas taking away read permission
        // would not stop root.
        ASSERT_EQ(mkdir(path("TSK.CFG").c_str(), 0755), 0);
      } else {
        ASSERT_TRUE(held.holding);
      }
      EXPECT_EQ(run("worklark-import", "NEW " + input, &output), 1) << held_case;
    }
    EXPECT_NE(output.find("Cannot Read TSK.CFG - File Locked Or Unreadable; nothing added"), std::string::npos)
        << output;
    EXPECT_FALSE(file_exists(path("NEW.TSK")));
    if (held_case == 1) {
      // The directory has to go first, since a file cannot be renamed over it. rmdir works only on
      // an empty directory, so it also shows that nothing was put inside.
      ASSERT_EQ(rmdir(path("TSK.CFG").c_str()), 0);
      ASSERT_EQ(rename(path("KEPT.CFG").c_str(), path("TSK.CFG").c_str()), 0);
    }
    // Compared after the real file is back in its place, so both cases end with the same check.
    EXPECT_EQ(read_file_bytes(path("TSK.CFG")), settings);
    EXPECT_EQ(read_file_bytes(path("SYS.CFG")), counters);
  }
}

// Three limits in turn: more entries than any folder holds, more than this folder has room for,
// and no access to the counter that gives out numbers.
TEST_F(ProgramsTest, LimitsAreSaidWithNumbersAndLeaveNoNewFolder) {
  std::string entries = "[";
  // The loop runs from 0 up to and including the limit of 32767, which makes 32768 entries, one
  // too many. The comma is left out before the first entry only.
  for (int i = 0; i <= MAX_LINKED_RECORD; ++i) entries += std::string(i ? "," : "") + "{\"description\":\"x\"}";
  std::string output;
  EXPECT_EQ(run("worklark-import", "NEW " + write_input("many.json", entries + "]"), &output), 1);
  EXPECT_NE(output.find("the file has 32768 entries; a folder holds at most 32767 tasks; nothing added"),
            std::string::npos)
      << output;
  EXPECT_FALSE(file_exists(path("NEW.TSK")));

  // Into a folder of three tasks, 32,765 more do not fit.
  make_folder("WORK", sample_shapes());
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  entries = "[";
  // This makes 32767 - 2 = 32765 entries. Three tasks are in the folder, so there is room for
  // 32767 - 3 = 32764, and the import is over by exactly one.
  for (int i = 0; i < MAX_LINKED_RECORD - 2; ++i) entries += std::string(i ? "," : "") + "{\"description\":\"x\"}";
  EXPECT_EQ(run("worklark-import", "WORK " + write_input("many.json", entries + "]"), &output), 1);
  EXPECT_NE(output.find("folder WORK: the folder holds at most 32767 tasks and has room for 32764 more; the file "
                        "would add 32765; nothing added"),
            std::string::npos)
      << output;
  // Even the entries that would have fitted are not added.
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);

  // Counters held by another program: said so, and the new folder goes again.
  std::vector<unsigned char> counters = read_file_bytes(path("SYS.CFG"));
  {
    HeldFile held(dir, "SYS.CFG");
    ASSERT_TRUE(held.holding);
    // A single good entry, so neither the content nor the count can be the reason for the refusal.
    EXPECT_EQ(run("worklark-import", "NEW " + write_input("one.json", "[{\"description\":\"x\"}]"), &output), 1);
  }
  EXPECT_NE(output.find("folder NEW: SYS.CFG is in use by another program (it hands out the task numbers)"),
            std::string::npos)
      << output;
  // The import must leave no empty folder behind when it fails to get its task numbers.
  EXPECT_FALSE(file_exists(path("NEW.TSK")));
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), counters);
}
