// The page machinery and the report output: page lengths and headers, the
// underline and carriage-return rules, group breaks, cancelling, the
// selection rule, work orders, the printer job and failed writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "platform/printer.h"
#include "reports/report_output.h"
#include "reports/report_pages.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "data_dir_fixture.h"
#include "test_support.h"

namespace {

// Blank date fields are six spaces, not empty strings, so the defaults give an open task without a
// deadline. Dates are MMDDYY digits: "030126" prints as 03/01/26.
TaskRecord make_task(uint32_t number, const char *assigned, const char *deadline = "      ",
                     const char *completed = "      ") {
  TaskRecord task;
  memset(&task, 0, sizeof task);
  init_header_record(&task);
  task.flags = 1;
  SET_TEXT(task.project_id, "PRJ");
  SET_TEXT(task.priority, "1");
  SET_TEXT(task.assigned_to, assigned);
  SET_TEXT(task.description, "Fix the press");
  SET_TEXT(task.hours_budgeted, "  10.00");
  SET_TEXT(task.hours_worked, "   2.50");
  SET_TEXT(task.date_reported, "030126");
  SET_TEXT(task.deadline, deadline);
  SET_TEXT(task.date_completed, completed);
  task.task_number = number;
  return task;
}

// Splits report bytes into lines (at LF, CR dropped) and pages (at FF).
std::vector<std::vector<std::string>> pages_of(const std::string &bytes) {
  // Starts with one page, so n form feeds give n + 1 pages, and a report that ends in a form feed
  // has an empty last page.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (char c : bytes) {
    // The pending line is not flushed here: text before a form feed without its LF would run on
    // into the first line of the next page, and an unfinished last line is dropped.
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == '\n') {
      pages.back().push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return pages;
}

// Each test calls start, prints through `report`, then calls finish for the bytes of JOBS.PRT. The
// report holds pointers to `out` and `settings`, so all three live in the fixture.
class ReportPages : public DataDirTest {
 protected:
  // The first value turns carriage returns on. The cast is needed because 0xC4 does not fit a
  // signed char, and brace initialisation refuses a narrowing.
  ReportSettings settings{1, 1, static_cast<char>(0xC4)};
  ReportOutput out{};
  Report report{};

  // Rewrites JOBS.PRT from empty and clears the whole Report, so a test changes `settings` before
  // this call and sets fields such as escape_pressed after it. A failed ASSERT here leaves only
  // this helper, not the test that called it.
  void start(int format, int sort_order = SORT_TASK, int selection = SELECT_ALL) {
    ASSERT_EQ(open_report_file(&out, dir.c_str(), "JOBS", &settings), 0);
    memset(&report, 0, sizeof report);
    report.out = &out;
    report.settings = &settings;
    // Printer codes are hex bytes written as text and padded to 20 characters. They are set
    // although the output is a file, so that a test can check that they stay out of it.
    report.normal_code = "12                  ";
    report.compressed_code = "1B 0F               ";
    memcpy(report.today, "030526", 7);
    strcpy(report.folder_name, "INBASKET");
    report.format = format;
    report.first_task = 1;
    report.sort_order = sort_order;
    report.selection = selection;
    start_report_pages(&report);
  }
  // Output is written in blocks, and the last, partly filled one goes out at the close, so the
  // file is read only afterwards. The check is an EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  std::string finish() {
    EXPECT_EQ(close_report_output(&out), 0);
    std::vector<unsigned char> bytes = read_file_bytes(path("JOBS.PRT"));
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(ReportPages, SixtyOneTasksFillOnePageOfSixtyLinesThenStartAnother) {
  start(REPORT_CRITICAL_DATES);
  for (uint32_t n = 1; n <= 61; ++n) {
    TaskRecord task = make_task(n, "JONES");
    print_list_task(&report, &task);
  }
  print_report_summary(&report);
  form_feed(&report);
  std::string bytes = finish();
  auto pages = pages_of(bytes);
  ASSERT_GE(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 60u);
  EXPECT_EQ(pages[0][0], "   03/05/26                     Worklark v3.02                    Page 1");
  EXPECT_EQ(pages[0][2], "Folder: INBASKET");
  EXPECT_EQ(pages[0][4].substr(0, 12), " Project    ");
  EXPECT_EQ(pages[0][7].substr(0, 20), " PRJ     0000000001 ");
  EXPECT_EQ(pages[0][59].substr(9, 10), "0000000053");
  EXPECT_EQ(pages[1][0].substr(0, 10), "   03/05/2");
  EXPECT_NE(pages[1][0].find("Page 2"), std::string::npos);
  EXPECT_EQ(pages[1][7].substr(9, 10), "0000000054");
  // A report file never holds printer control codes.
  EXPECT_EQ(bytes.find('\x12'), std::string::npos);
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
}

// Formats single lines without opening a report; only `format` and `today` are filled in, the rest
// of the Report stays zero. A blank date keeps its slashes, as in "  /  /  ", so the columns after
// it do not shift.
TEST_F(ReportPages, TaskLineColumnsOfTheListFormats) {
  TaskRecord task = make_task(42, "SMITH", "031526");
  task.flags |= TASK_TAGGED;
  struct Case {
    int format;
    size_t length;
    size_t column;
    const char *text;
  };
  const Case cases[] = {
      {REPORT_CRITICAL_DATES, 75, 57, "03/15/26"}, {REPORT_CRITICAL_DATES, 75, 67, "  /  /  "},
      {REPORT_HOURS_WORKED, 74, 57, "  10.00"},     {REPORT_HOURS_WORKED, 74, 67, "   2.50"},
      {REPORT_BRIEF, 131, 69, "0000000042"},        {REPORT_BRIEF, 131, 81, "Fix the press"},
      {REPORT_BRIEF, 131, 9, "OPEN   "},
  };
  for (const Case &c : cases) {
    report.format = c.format;
    memcpy(report.today, "030526", 7);
    char line[REPORT_LINE_WIDTH + 1];
    format_task_line(&report, &task, line);
    EXPECT_EQ(strlen(line), c.length) << c.format;
    EXPECT_EQ(std::string(line).substr(c.column, strlen(c.text)), c.text) << c.format;
    // The tag set above shows as an asterisk in the first column, in each of the formats tried.
    EXPECT_EQ(line[0], '*');
  }
}

TEST_F(ReportPages, UnderlineAndCarriageReturnRules) {
  struct Case {
    char underline;
    int carriage_returns;
  };
  for (Case c : {Case{static_cast<char>(0xC4), 1}, Case{'-', 0}}) {
    settings.underline_char = c.underline;
    settings.carriage_returns = c.carriage_returns;
    start(REPORT_CRITICAL_DATES);
    TaskRecord task = make_task(1, "JONES");
    print_list_task(&report, &task);
    std::string bytes = finish();
    // `auto` copies the page. A reference would dangle, because the vector pages_of returns is
    // gone at the end of this statement.
    auto lines = pages_of(bytes)[0];
    EXPECT_EQ(lines[6].substr(0, 9), std::string(" ") + std::string(7, c.underline) + " ");
    EXPECT_EQ(bytes.find("\r\n") != std::string::npos, c.carriage_returns == 1);
    EXPECT_EQ(bytes.find('\n') != std::string::npos, true);
  }
}

// When the name changes, print_list_task itself ends the group with its summary and restarts the
// page number at 1. The explicit summary below therefore belongs to BAKER alone: 3 tasks are
// counted for ADAMS and 2 for BAKER, not 5.
TEST_F(ReportPages, NameOrderBreaksIntoGroupsWithTheirOwnPagesAndSummaries) {
  start(REPORT_HOURS_WORKED, SORT_NAME);
  const char *people[] = {"ADAMS", "ADAMS", "ADAMS", "BAKER", "BAKER"};
  uint32_t n = 1;
  for (const char *person : people) {
    TaskRecord task = make_task(n++, person);
    print_list_task(&report, &task);
  }
  print_report_summary(&report);
  form_feed(&report);
  auto pages = pages_of(finish());
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0][0].find("Page 1"), std::string::npos);
  EXPECT_NE(pages[1][0].find("Page 1"), std::string::npos);
  // rfind with position 0 tests only for a prefix. Both returns must be std::string for the
  // lambda's return type to be deduced, hence the constructed empty string for a page without a
  // count.
  auto count_line = [](const std::vector<std::string> &page) {
    for (const std::string &line : page)
      if (line.rfind("Number of Tasks Printed: ", 0) == 0) return line;
    return std::string();
  };
  EXPECT_EQ(count_line(pages[0]), "Number of Tasks Printed: 3");
  EXPECT_EQ(count_line(pages[1]), "Number of Tasks Printed: 2");
  bool sorted_line = false;
  for (const std::string &line : pages[0]) sorted_line |= line == "Sorted by Name of Assignee";
  EXPECT_TRUE(sorted_line);
}

// The count lives outside the function because the report calls the hook without arguments; a test
// must reset it first. The hook answers yes on the third call only, so the report itself has to
// remember that it was cancelled.
int escape_after = 0;
int escape_on_third_line() { return ++escape_after == 3; }

TEST_F(ReportPages, EscapePrintsTheCancelMarkAfterTheCurrentLineAndNothingMore) {
  start(REPORT_CRITICAL_DATES);
  escape_after = 0;
  report.escape_pressed = escape_on_third_line;
  // The loop goes on after the cancel on purpose: the calls for tasks 4 and 5 must print nothing,
  // which leaves task 3 as the line just above the cancel mark.
  for (uint32_t n = 1; n <= 5; ++n) {
    TaskRecord task = make_task(n, "JONES");
    print_list_task(&report, &task);
  }
  print_report_summary(&report);  // not printed once cancelled
  std::string bytes = finish();
  auto lines = pages_of(bytes)[0];
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "< Report Canceled >");
  EXPECT_EQ(lines[lines.size() - 2].substr(9, 10), "0000000003");
  EXPECT_EQ(bytes.find("Number of Tasks"), std::string::npos);
}

// Late means open with a deadline before today: 03/04/26 counts on 03/05/26, but no longer once
// the task has a completion date. The tag is independent of this, so a closed task that is tagged
// is still selected by SELECT_TAGGED.
TEST_F(ReportPages, SelectionRule) {
  struct Case {
    const char *deadline, *completed;
    int tagged;
    int selection;
    int expected;
  };
  // Today is 03/05/26.
  const Case cases[] = {
      {"030526", "      ", 0, SELECT_LATE, 0},  // due today is not late
      {"030426", "      ", 0, SELECT_LATE, 1},  {"030426", "      ", 0, SELECT_OPEN, 1},
      {"030426", "030126", 0, SELECT_LATE, 0},  {"      ", "030126", 0, SELECT_CLOSED, 1},
      {"      ", "030126", 0, SELECT_OPEN, 0},  {"      ", "030126", 1, SELECT_TAGGED, 1},
      {"      ", "      ", 0, SELECT_TAGGED, 0}, {"      ", "      ", 0, SELECT_ALL, 1},
  };
  for (const Case &c : cases) {
    TaskRecord task = make_task(1, "X", c.deadline, c.completed);
    if (c.tagged) task.flags |= TASK_TAGGED;
    EXPECT_EQ(task_selected(&task, c.selection, "030526"), c.expected)
        << c.deadline << " " << c.completed << " " << c.selection;
  }
}

TEST_F(ReportPages, WorkOrderPrintsTheMemoInFortyFiveLinesAndEndsThePage) {
  // 110 characters without a line break, so the memo can only be split by width: 55 to a line
  // gives one line of a's and one of b's.
  std::string memo(55, 'a');
  memo += std::string(55, 'b');
  // The memo under the name the task's memo has, as the editor saves it.
  std::string name = memo_file_name("AAA", 1);
  int fd = open_data_file(dir.c_str(), name.c_str(), MEMO_EXTENSION, OPEN_REWRITE);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(file_write(fd, memo.data(), static_cast<long>(memo.size())), static_cast<long>(memo.size()));
  ASSERT_EQ(file_close(fd), 0);
  start(REPORT_FULL_PAGE);
  TaskRecord task = make_task(1, "JONES");
  print_work_order(&report, &task, dir.c_str(), name.c_str());
  auto pages = pages_of(finish());
  // The second page is the empty one after the closing form feed.
  ASSERT_EQ(pages.size(), 2u);
  const auto &lines = pages[0];
  // Header, empty, the ten-line block, empty, "Memo", empty, 45 memo lines.
  ASSERT_EQ(lines.size(), 2u + 10u + 3u + 45u);
  EXPECT_EQ(lines[2], "      Recorded By: [            ]  on  [03/01/26]       Status: [OPEN   ]");
  EXPECT_EQ(lines[13], "      Memo");
  EXPECT_EQ(lines[15], std::string(11, ' ') + std::string(55, 'a'));
  EXPECT_EQ(lines[16], std::string(11, ' ') + std::string(55, 'b'));
  // Unused memo lines are padded, not left empty: 11 blanks of margin and 55 of text make 66.
  EXPECT_EQ(lines[59], std::string(66, ' '));
}

// The -S label reaches the report through its settings: the task block's
// field name and the summary's sort line.
TEST_F(ReportPages, SystemsLabelComesFromTheReportSettings) {
  settings.systems_label = "Equipment";
  start(REPORT_CRITICAL_DATES, SORT_SYSTEMS);
  TaskRecord task = make_task(1, "JONES");
  print_list_task(&report, &task);
  print_task_block(&report, &task, 0);
  print_report_summary(&report);
  std::string text = finish();
  EXPECT_NE(text.find("Task Number:    [0000000001]    Equipment:"), std::string::npos) << text;
  EXPECT_NE(text.find("Sorted by Equipment\r\n"), std::string::npos) << text;
  // This wording left anywhere in the headings, the block or the summary would mean that a place
  // ignores the label.
  EXPECT_EQ(text.find("Systems Affected"), std::string::npos) << text;
}

// A report of 3,000 lines is four block writes. Whichever of them fails,
// the report is incomplete and nothing after the failed block reaches the
// file; with every write sound the file holds all the bytes.
TEST_F(ReportPages, FailedBlockWriteMakesTheReportIncomplete) {
  auto run = [&](int failing_write) {
    start(REPORT_CRITICAL_DATES);
    // Armed after start, so the count begins with the report's own blocks; 0 lets every write
    // succeed. The reset comes after the close, because the last block is written there.
    fault_fail_nth_write(failing_write);
    for (uint32_t n = 1; n <= 3000; ++n) {
      TaskRecord task = make_task(n, "JONES");
      print_list_task(&report, &task);
    }
    int closed = close_report_output(&out);
    fault_reset();
    return closed;
  };
  ASSERT_EQ(run(0), 0);
  long whole = static_cast<long>(read_file_bytes(path("JOBS.PRT")).size());
  // The loop below relies on three full blocks and a partial fourth. If line widths or the block
  // size change, these two bounds fail first and show that the task count needs adjusting.
  ASSERT_GT(whole, 3 * static_cast<long>(REPORT_BLOCK_SIZE));
  ASSERT_LT(whole, 4 * static_cast<long>(REPORT_BLOCK_SIZE));
  // With write n failing, the n - 1 blocks before it remain: none for n = 1, three for n = 4. The
  // run with 5 then succeeds because a fifth write never comes.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(run(n), -1);
    EXPECT_EQ(read_file_bytes(path("JOBS.PRT")).size(), static_cast<size_t>(n - 1) * REPORT_BLOCK_SIZE);
  }
  EXPECT_EQ(run(5), 0);
  EXPECT_EQ(static_cast<long>(read_file_bytes(path("JOBS.PRT")).size()), whole);
}

// A stand-in `lp` first on PATH that keeps its arguments and its input.
class Printer : public DataDirTest {
 protected:
  // A copy, since a later setenv may invalidate the pointer getenv returned. PATH belongs to the
  // whole process, so it must be put back for the tests that follow.
  std::string saved_path;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    saved_path = getenv("PATH") ? getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    DataDirTest::TearDown();
  }
  // The script reads its whole input before it exits, so a non-zero status means a job that was
  // received and then refused.
  void install_lp(int exit_status) {
    std::string script = "#!/bin/sh\necho \"$@\" > '" + path("lp.args") + "'\ncat > '" + path("lp.out") +
                         "'\nexit " + std::to_string(exit_status) + "\n";
    write_file_bytes(path("lp"), std::vector<unsigned char>(script.begin(), script.end()));
    chmod(path("lp").c_str(), 0755);
    setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
  }
};

TEST_F(Printer, ReportGoesToTheSpoolerAsOneRawJobWithItsCodes) {
  install_lp(0);
  ReportSettings settings{1, 1, '-'};
  ReportOutput out;
  open_report_printer(&out, &settings);
  send_printer_code(&out, "1B 0F               ");
  report_put_text(&out, "Hello\n");
  EXPECT_EQ(printer_selected(), 1);
  // The job is collected in memory and handed to lp only by this close, so lp.out and lp.args can
  // be read only after it.
  EXPECT_EQ(close_report_output(&out), 0);
  std::vector<unsigned char> printed = read_file_bytes(path("lp.out"));
  EXPECT_EQ(std::string(printed.begin(), printed.end()), "\x1b\x0fHello\r\n");
  std::vector<unsigned char> args = read_file_bytes(path("lp.args"));
  EXPECT_EQ(std::string(args.begin(), args.end()), "-o raw\n");
}

TEST_F(Printer, DefaultCodesReachTheJobAndABlankCodeSendsNothing) {
  ConfigRecord defaults;
  default_configuration(&defaults);
  ReportSettings settings{1, 1, '-'};
  ReportOutput out;
  open_report_printer(&out, &settings);
  send_printer_code(&out, defaults.normal_print_code);
  send_printer_code(&out, defaults.compressed_print_code);
  send_printer_code(&out, "                    ");
  // The length is given because the third byte is NUL, at which a plain literal would end. The
  // blank code adds nothing to the five bytes.
  EXPECT_EQ(out.job.bytes, std::string("\x1b\x49\x00\x1b\x0f", 5));
  EXPECT_TRUE(out.job.raw);
  close_report_output(&out);
}

TEST_F(Printer, RefusedJobAndMissingSpoolerAreFailures) {
  install_lp(1);
  ReportSettings settings{1, 1, '-'};
  ReportOutput out;
  open_report_printer(&out, &settings);
  report_put_text(&out, "x\n");
  EXPECT_EQ(close_report_output(&out), -1);
  EXPECT_EQ(out.printed, PRINT_REFUSED);

  setenv("PATH", dir.c_str(), 1);
  remove(path("lp").c_str());
  EXPECT_EQ(printer_selected(), 0);
  open_report_printer(&out, &settings);
  report_put_text(&out, "x\n");
  EXPECT_EQ(close_report_output(&out), -1);
  EXPECT_EQ(out.printed, PRINT_NO_SPOOLER);
}

// What the spooler prints never reaches the program's own standard output
// or error output (the full screen's terminal); the first line of its error
// output, as printable text, is the reason kept for the alert.
TEST_F(Printer, SpoolerOutputIsCapturedNeverPassedOn) {
  std::string script = "#!/bin/sh\ncat > /dev/null\necho 'request id is none'\n"
                       "printf 'lp: Error - No default destination.\\033[2J\\nsecond line\\n' >&2\nexit 1\n";
  write_file_bytes(path("lp"), std::vector<unsigned char>(script.begin(), script.end()));
  chmod(path("lp").c_str(), 0755);
  setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
  // 200,000 bytes are more than a Linux pipe holds by default (65,536), so the job cannot be
  // written in one go before lp starts reading.
  PrintJob job{std::string(200000, 'x'), false};
  // Text still buffered from earlier output would otherwise be flushed into the capture files and
  // make them non-empty.
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(1), saved_err = dup(2);
  int out_file = open(path("out.txt").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  int err_file = open(path("err.txt").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  dup2(out_file, 1);
  dup2(err_file, 2);
  std::string reason;
  PrintResult result = printer_submit(&job, &reason);
  // Both descriptors are restored before the first check, so that a failure message reaches the
  // real output and not err.txt or out.txt.
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  close(out_file);
  close(err_file);
  EXPECT_EQ(result, PRINT_REFUSED);
  // The leading "lp: Error - " is cut off, the escape byte becomes a question mark while the
  // printable "[2J" after it stays, and the second line is dropped.
  EXPECT_EQ(reason, "No default destination.?[2J");
  EXPECT_TRUE(read_file_bytes(path("out.txt")).empty());
  EXPECT_TRUE(read_file_bytes(path("err.txt")).empty());
}

}  // namespace
