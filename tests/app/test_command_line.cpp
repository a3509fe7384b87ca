// worklark's command line: options, their settings, the usage text and the
// exit status of the built program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "test_support.h"

namespace {

CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "worklark");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(args.size()), argv.data());
}

std::string usage_text(const char *error) {
  char *buffer = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&buffer, &length);
  show_usage(out, error);
  fclose(out);
  std::string text(buffer, length);
  free(buffer);
  return text;
}

// -Q, -Z and -X reach the reports: line feeds alone, no printer test,
// headings underlined with "-".
TEST(CommandLine, ReportOptionsBecomeTheReportSettings) {
  CommandLine line;
  ASSERT_EQ((line = parse({"-c"})).action, ACTION_FULL_SCREEN);
  ReportSettings plain = report_settings_of(line.options);
  EXPECT_EQ(plain.carriage_returns, 1);
  EXPECT_EQ(plain.printer_test, 1);
  EXPECT_EQ(static_cast<unsigned char>(plain.underline_char), 0xC4);
  ASSERT_EQ((line = parse({"-c", "-q", "-z", "-x"})).action, ACTION_FULL_SCREEN);
  ReportSettings chosen = report_settings_of(line.options);
  EXPECT_EQ(chosen.carriage_returns, 0);
  EXPECT_EQ(chosen.printer_test, 0);
  EXPECT_EQ(chosen.underline_char, '-');
  EXPECT_EQ(plain.systems_label, "Systems Affected");
  ASSERT_EQ((line = parse({"-c", "-s", "Dept"})).action, ACTION_FULL_SCREEN);
  EXPECT_EQ(report_settings_of(line.options).systems_label, "Dept");
}

TEST(CommandLine, UsageErrors) {
  CommandLine line;
  ASSERT_EQ((line = parse({})).action, ACTION_USAGE);
  std::string no_option = line.usage_error;
  ASSERT_EQ((line = parse({"-c", "inbasket"})).action, ACTION_USAGE);
  std::string not_option = line.usage_error;
  EXPECT_NE(not_option.find("inbasket"), std::string::npos) << not_option;
  ASSERT_EQ((line = parse({"-m", "-c"})).action, ACTION_USAGE);
  std::string display = line.usage_error;
  EXPECT_NE(no_option, not_option);
  EXPECT_NE(no_option, display);
  EXPECT_NE(not_option, display);

  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-p1"}, display},          // a port but no display mode
      {{"-A", "-B", "-Q"}, display},
      {{"-C", "-M", "-X"}, display},
      {{"C"}, ""},                 // not an option: the error names it
      {{"-c", "-s"}, ""},          // -S with nothing after it
      {{"-c", "-p5"}, ""},         // no such port
      {{"-c", "-p"}, ""},
      {{"-c", "-p12"}, ""},
      {{"-c", "-d" + std::string(160, 'x')}, ""},  // longer than a data directory holds
  };
  for (const Case &c : cases) {
    EXPECT_EQ((line = parse(c.args)).action, ACTION_USAGE) << c.args[0];
    if (!c.error.empty()) {
      EXPECT_EQ(line.usage_error, c.error) << c.args[0];
    }
    EXPECT_NE(std::string(line.usage_error), "") << c.args[0];
  }
  // The not-an-option error comes as soon as the argument is met, before the
  // display mode is checked; -U stops reading before a later argument.
  EXPECT_EQ((line = parse({"-c", "-m", "x"})).action, ACTION_USAGE);
  EXPECT_NE(std::string(line.usage_error).find("'x'"), std::string::npos);
}

TEST(CommandLine, OptionsAndTheirDefaults) {
  CommandLine line;
  ASSERT_EQ((line = parse({"-c"})).action, ACTION_FULL_SCREEN);
  EXPECT_EQ(line.options.display_mode, DISPLAY_COLOUR);
  EXPECT_EQ(line.options.enter_mode, 1);
  EXPECT_EQ(line.options.mouse_enabled, 1);
  EXPECT_EQ(line.options.modem_port, 0);
  EXPECT_EQ(line.options.carriage_return_rule, 1);
  EXPECT_EQ(line.options.underline_with_dash, 0);
  EXPECT_EQ(line.options.printer_test, 1);
  EXPECT_STREQ(line.data_directory, ".");
  EXPECT_STREQ(line.options.systems_label, "Systems Affected");

  ASSERT_EQ((line = parse({"-a", "-B", "-q", "-X", "-z", "-p3", "-m", "-k", "-Cxyz"})).action, ACTION_USAGE);
  ASSERT_EQ((line = parse({"-a", "-B", "-q", "-X", "-z", "-p3", "-mono", "-k"})).action, ACTION_FULL_SCREEN);
  EXPECT_EQ(line.options.display_mode, DISPLAY_MONOCHROME);
  EXPECT_EQ(line.options.enter_mode, 0);
  EXPECT_EQ(line.options.mouse_enabled, 0);
  EXPECT_EQ(line.options.modem_port, '3');
  EXPECT_EQ(line.options.carriage_return_rule, 0);
  EXPECT_EQ(line.options.underline_with_dash, 1);
  EXPECT_EQ(line.options.printer_test, 0);

  // Each parse starts again from the defaults.
  ASSERT_EQ((line = parse({"-c", "-dsomewhere", "-s", "Dept"})).action, ACTION_FULL_SCREEN);
  ASSERT_EQ((line = parse({"-c"})).action, ACTION_FULL_SCREEN);
  EXPECT_EQ(line.options.enter_mode, 1);
  EXPECT_STREQ(line.data_directory, ".");
  EXPECT_STREQ(line.options.systems_label, "Systems Affected");
}

TEST(CommandLine, DirectoryAndLabelKeepTheirCase) {
  CommandLine line;
  ASSERT_EQ((line = parse({"-c", "-dC:/Data/Mixed"})).action, ACTION_FULL_SCREEN);
  EXPECT_STREQ(line.data_directory, "C:/Data/Mixed");

  ASSERT_EQ((line = parse({"-c", "-s", "Department"})).action, ACTION_FULL_SCREEN);
  EXPECT_STREQ(line.options.systems_label, "Department");
  // The argument after -S is the label even when it looks like an option,
  // and text after the letter S is ignored.
  ASSERT_EQ((line = parse({"-sIgnored", "-m", "-c"})).action, ACTION_FULL_SCREEN);
  EXPECT_STREQ(line.options.systems_label, "-m");
  EXPECT_EQ(line.options.display_mode, DISPLAY_COLOUR);
  ASSERT_EQ((line = parse({"-c", "-s", "Equipment And Software"})).action, ACTION_FULL_SCREEN);
  EXPECT_STREQ(line.options.systems_label, "Equipment And So");
  // A label typed in UTF-8 is held in code page 437 (E acute is 0x90), and
  // cut by characters, not bytes.
  ASSERT_EQ((line = parse({"-c", "-s", "\xC3\x89quipe \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"})).action,
            ACTION_FULL_SCREEN);
  EXPECT_STREQ(line.options.systems_label, "\x90quipe \x82\x82\x82\x82\x82\x82\x82\x82\x82");
}

TEST(CommandLine, LineModeStopsReadingTheOptions) {
  CommandLine line;
  ASSERT_EQ((line = parse({"-u"})).action, ACTION_LINE_MODE);
  EXPECT_STREQ(line.data_directory, ".");
  ASSERT_EQ((line = parse({"-d/Work", "-U", "-dElsewhere", "not-an-option"})).action, ACTION_LINE_MODE);
  EXPECT_STREQ(line.data_directory, "/Work");
  // The display-mode rule is checked after all options, which -U never reaches.
  ASSERT_EQ((line = parse({"-c", "-m", "-u"})).action, ACTION_LINE_MODE);
  ASSERT_EQ((line = parse({"x", "-u"})).action, ACTION_USAGE);
}

TEST(CommandLine, UsageTextNamesEveryOption) {
  std::string text = usage_text("Something Wrong");
  const std::string head = "\nError - Something Wrong:\nNormal Usage Described Below:\n\n";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  for (const char *option : {"-A", "-B", "-C", "-D", "-M", "-P", "-Q", "-S", "-U", "-X", "-Z"})
    EXPECT_NE(text.find(std::string("  ") + option), std::string::npos) << option;
  EXPECT_EQ(text.back(), '\n');
}

TEST(CommandLine, DataDirectoryCheck) {
  std::string dir = make_temp_dir();
  FILE *err = fopen("/dev/null", "w");
  EXPECT_EQ(check_data_directory(dir.c_str(), err), 1);
  fclose(err);
  std::string missing = dir + "/Missing";
  char *buffer = nullptr;
  size_t length = 0;
  err = open_memstream(&buffer, &length);
  EXPECT_EQ(check_data_directory(missing.c_str(), err), 0);
  fclose(err);
  EXPECT_NE(std::string(buffer, length).find("'" + missing + "'"), std::string::npos);
  free(buffer);
  remove_tree(dir);
}

// --help and --version end the reading wherever they stand before -U; they
// are whole words, not option letters.
TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).action, ACTION_HELP);
  EXPECT_EQ(parse({"-c", "--version"}).action, ACTION_VERSION);
  EXPECT_EQ(parse({"--version", "stray"}).action, ACTION_VERSION);
  EXPECT_EQ(parse({"-u", "--help"}).action, ACTION_LINE_MODE);
  EXPECT_EQ(parse({"--HELP"}).action, ACTION_USAGE);  // read as the letter '-', ignored
  EXPECT_EQ(parse({"-c", "--verbose"}).action, ACTION_FULL_SCREEN);
}

// The built program prints the usage on standard error and ends with
// status 2 for each usage error; standard output stays empty.
TEST(CommandLine, BuiltProgramUsage) {
  const std::string program = built_program("worklark");
  struct Case {
    const char *args;
    const char *error_part;
  } cases[] = {
      {"", nullptr},
      {" inbasket", "inbasket"},
      {" -c -m", nullptr},
      {" -p1", nullptr},
  };
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(run_command(program + c.args + " 2>/dev/null", &out), 2) << c.args;
    EXPECT_EQ(out, "") << c.args;
    int status = run_command(program + c.args + " 2>&1 >/dev/null", &out);
    EXPECT_EQ(status, 2) << c.args;
    EXPECT_EQ(out.rfind("\nError - ", 0), 0u) << c.args << ": " << out;
    EXPECT_NE(out.find("Normal Usage Described Below:"), std::string::npos) << c.args;
    EXPECT_NE(out.find("  -U"), std::string::npos) << c.args;
    if (c.error_part) {
      EXPECT_NE(out.find(c.error_part), std::string::npos) << c.args;
    }
  }
  // The same errors as parse_command_line gives.
  std::string out;
  run_command(program + " -M -C 2>&1", &out);
  CommandLine line = parse({"-M", "-C"});
  ASSERT_EQ(line.action, ACTION_USAGE);
  EXPECT_EQ(out, usage_text(line.usage_error));

  // A -D directory that does not exist: a message, no usage, non-zero status.
  std::string dir = make_temp_dir();
  int status = run_command(program + " '-d" + dir + "/Nowhere' -c 2>&1", &out);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("Nowhere' does not exist"), std::string::npos) << out;
  EXPECT_EQ(out.find("Usage"), std::string::npos);
  remove_tree(dir);
}

}  // namespace
