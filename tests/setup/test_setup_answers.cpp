// The setup program driven through a pipe: each answer set writes its exact
// TASK.BAT, Esc and the end of the input write nothing, refused keys are
// answered in place, and a TASK.BAT that cannot be made is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {

struct SetupRun {
  int status;  // exit status, or -1 when ended by a signal
  std::string output;
};

// Runs setup in `dir` with `keys` on a pipe as its standard input. A
// positive `file_size_limit` caps the size of files it may write (bytes).
SetupRun run_setup(const std::string &dir, const std::string &keys, bool waits = false,
              long file_size_limit = 0) {
  SetupRun run{-1, ""};
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return run;
  std::string program = built_program("setup");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (file_size_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      struct rlimit limit {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (waits)
      execl(program.c_str(), "setup", static_cast<char *>(nullptr));
    else
      execl(program.c_str(), "setup", "--no-wait", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ssize_t sent = write(in[1], keys.data(), keys.size());
  EXPECT_EQ(sent, static_cast<ssize_t>(keys.size()));
  close(in[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string file_text(const std::string &path) {
  auto bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) count++;
  return count;
}

const char INVALID[] = "\nInvalid Response, Try Again.\n\n";
const char CANCELED[] = "(ESC)\n\nSetup Canceled...\n\n";
const char CLOSING_END[] = "Thank You for trying WORKLARK!\n";

class SetupProgram : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_temp_dir(); ASSERT_FALSE(dir.empty()); }
  void TearDown() override { remove_tree(dir); }
  std::string task_bat() const { return dir + "/TASK.BAT"; }
  std::string dir;
};

// Everything setup writes for the answers Enter, C, Enter, 1, 2, N.
const char TRANSCRIPT_C_ENTER_1_2_N[] = R"(WORKLARK Setup                                         (ESC cancels at any time)


                           WORKLARK v3.01 Setup



        Please note that you may run SETUP any time in the future to
        change your responses to the following 5 questions.

              Hit ENTER to Continue, ESC cancels at any time.
(ENTER)
WORKLARK Setup                                         (ESC cancels at any time)


                          --  Question 1 of 5  --

        Is your computer system color or monochrome?  Hit...

                            C - for color.

                            M - for monochrome.

        Hint: You may want to select 'C' if your system is monochrome
              but supports gray scales.
(C)
WORKLARK Setup                                         (ESC cancels at any time)


                           -- Question 2 of 5  --

       If a modem is connected to your computer WORKLARK can use it
       to auto-dial phone numbers.  Hit...

           ENTER - if you do not have a modem, or do not want to
                   use WORKLARK's autodial features.

           '1'   - if you have a modem connected to COM port #1.

           '2'   - if you have a modem connected to COM port #2.

           '3'   - if you have a modem connected to COM port #3.

           '4'   - if you have a modem connected to COM port #4.
(ENTER)
WORKLARK Setup                                         (ESC cancels at any time)


                           -- Question 3 of 5  --

       When entering data into a form some users prefer to have the
       ENTER key move from one data field to the next, and some prefer
       to have the ENTER key signal the end of all data entry on the
       form.  Hit...

          '1' - if you would like to have the ENTER key move from
                 field to field.

          '2' - if you would like to have the ENTER key signal the
                end of data entry.
(1)
WORKLARK Setup                                         (ESC cancels at any time)


                           -- Question 4 of 5  --

    The WORKLARK printed reports normally attempt to use a horizontal
    line graphics character to underline the headings in reports.  This
    should work nicely for virtually all EPSON and PROPRINTER type
    printers.  Hit...

       '1' ... If your printer does not offer a graphics font, or if
               you normally utilize a font inside the printer that
               does not have a graphics character set.

       '2' ... If your printer has a graphics font.

    Hint: Option '2' should apply to almost everybody, but if the
          headings of your reports come out strange just rerun SETUP
          and select option '1'.

(2)
WORKLARK Setup                                         (ESC cancels at any time)


                           -- Question 5 of 5  --

    Does your printer automatically append carriage returns after line-
    feeds?  Hit...

                               Y - for yes.

                               N - for no.

    Hint: Most people should answer 'N' here, but if the columns of
          your reports don't line up just rerun SETUP and select 'Y'.

(N)


SETUP COMPLETE!!!

To run WORKLARK simply 'cd' to this directory and enter 'TASK' at
the DOS prompt.  Go ahead and take a test drive but do read READ.ME
included with this package to learn how to further tailor WORKLARK to
better suit your specific needs.  Be aware that:

   1) You can hit the F1 key at any time for context-sensitive
      hypertext help.
   2) You can change the 'Systems Affected' field to be anything you
      want.

Thank You for trying WORKLARK!
)";

}  // namespace

// The whole screen text of a finished run, line ends and answers included.
TEST_F(SetupProgram, FullRunShowsEveryScreenAndTheClosingText) {
  SetupRun run = run_setup(dir, "\rC\r12N");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, TRANSCRIPT_C_ENTER_1_2_N);
  EXPECT_EQ(file_text(task_bat()), "worklark -c\r\n");
}

// Each answer set gives its command line; an earlier, longer TASK.BAT is
// replaced whole. LF counts as Enter.
TEST_F(SetupProgram, AnswerSetsWriteTheirCommandLine) {
  struct Case {
    const char *keys;
    const char *task_bat;
  };
  const Case cases[] = {
      {"\rC\r12N", "worklark -c\r\n"},
      {"\ncC\n12n", "worklark -c\r\n"},  // lower and upper case both accepted
      {"\rm421y", "worklark -m -p4 -a -x -q\r\n"},
      {"\rM221Y", "worklark -m -p2 -a -x -q\r\n"},
      {"\rc112N", "worklark -c -p1\r\n"},
      {"\rc3211n", "worklark -c -p3 -a -x\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    write_file_bytes(task_bat(), std::vector<unsigned char>(40, 'z'));
    SetupRun run = run_setup(dir, c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(file_text(task_bat()), c.task_bat);
    EXPECT_TRUE(run.output.ends_with(CLOSING_END));
  }
}

// Esc at the title screen or any question ends with status 0 and leaves
// TASK.BAT as it was; from a pipe an Esc not followed by '[' or 'O' is Esc.
TEST_F(SetupProgram, EscCancelsWithoutTouchingTaskBat) {
  const char *const cases[] = {"\x1b", "\r\x1b", "\rc\r1\x1bx", "\rc\r12\x1b\x1b[A"};
  for (const char *keys : cases) {
    SCOPED_TRACE(keys);
    write_file_bytes(task_bat(), {'o', 'l', 'd'});
    SetupRun run = run_setup(dir, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.ends_with(CANCELED));
    EXPECT_EQ(file_text(task_bat()), "old");
  }
  remove_tree(task_bat());
  SetupRun run = run_setup(dir, "\rm\x1b");
  EXPECT_TRUE(run.output.ends_with(CANCELED));
  EXPECT_FALSE(file_exists(task_bat()));
}

// Input that runs out before the last answer cancels too, with a message and
// a failing status, so a script notices.
TEST_F(SetupProgram, EndOfInputCancelsWithFailureStatus) {
  for (const char *keys : {"", "\rc\r12", "\rc\r12\x1b["}) {
    SCOPED_TRACE(keys);
    SetupRun run = run_setup(dir, keys);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with("\nInput Ended, Setup Canceled...\n\n"));
    EXPECT_FALSE(file_exists(task_bat()));
  }
}

// A refused key is answered below the question, which stays open without
// being drawn again. An extended key is two refused codes; its scan code is
// never taken for a character (Right arrow's 77 would be 'M').
TEST_F(SetupProgram, RefusedKeysAtQuestionOne) {
  struct Case {
    const char *key;
    size_t invalid_lines;
  };
  const Case cases[] = {
      {"\x1b[A", 2},     // Up, CSI form
      {"\x1bOC", 2},     // Right, SS3 form
      {"\x1b[C", 2},     // Right, CSI form
      {"\x1b[1;5D", 2},  // Ctrl-Left
      {"\x1b[15~", 2},   // F5
      {"\x1b[[A", 2},    // F1 on the Linux console
      {"x", 1},
      {"\r", 1},
      {"\xc3\xa9", 1},   // one typed character, two UTF-8 bytes
      {"1", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    SetupRun run = run_setup(dir, std::string("\r") + c.key + "c\r12n");
    EXPECT_EQ(run.status, 0);
    size_t question = run.output.find("Question 1 of 5");
    size_t answer = run.output.find("(c)\n");
    ASSERT_NE(question, std::string::npos);
    ASSERT_NE(answer, std::string::npos);
    std::string between = run.output.substr(question, answer - question);
    std::string invalid_lines;
    for (size_t i = 0; i < c.invalid_lines; i++) invalid_lines += INVALID;
    EXPECT_TRUE(between.ends_with("scales.\n" + invalid_lines));
    EXPECT_EQ(count_of(between, INVALID), c.invalid_lines);
    EXPECT_EQ(count_of(run.output, "Question 1 of 5"), 1u);
    EXPECT_EQ(file_text(task_bat()), "worklark -c\r\n");
  }
}

// A name that cannot be created as a file (a directory is in the way) is
// reported after the last answer, without the closing text.
TEST_F(SetupProgram, TaskBatThatCannotBeCreated) {
  ASSERT_EQ(mkdir(task_bat().c_str(), 0755), 0);
  SetupRun run = run_setup(dir, "\rm421y");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("(y)\nERROR - Could not open TASK.BAT for output\n"));
  EXPECT_EQ(run.output.find("SETUP COMPLETE"), std::string::npos);
}

// A write that fails part way (the file size limit stands in for a full
// disk) is reported, and no truncated TASK.BAT is left behind.
TEST_F(SetupProgram, TaskBatThatCannotBeWritten) {
  SetupRun run = run_setup(dir, "\rm421y", false, 5);
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("ERROR - Could not write TASK.BAT\n"));
  EXPECT_FALSE(file_exists(task_bat()));
}

TEST_F(SetupProgram, ArgumentsAreRefused) {
  std::string output;
  int status = run_command("cd '" + dir + "' && '" + built_program("setup") + "' -c 2>&1 </dev/null", &output);
  EXPECT_EQ(status, 2);
  EXPECT_NE(output.find("setup takes no arguments"), std::string::npos);
  EXPECT_FALSE(file_exists(task_bat()));
}

// Without --no-wait an accepted answer stays on the screen for two seconds
// before the next screen (a lower bound, so it cannot be flaky).
TEST_F(SetupProgram, AcceptedAnswerIsShownForTwoSeconds) {
  auto start = std::chrono::steady_clock::now();
  SetupRun run = run_setup(dir, "\r\x1b", true);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
  EXPECT_NE(run.output.find("(ENTER)\nWORKLARK Setup"), std::string::npos);
  EXPECT_TRUE(run.output.ends_with(CANCELED));
}
