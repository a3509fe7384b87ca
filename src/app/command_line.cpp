/*
 * Turns the program's arguments into one CommandLine value and prints the usage and start-up
 * messages. parse_command_line starts from defaults(), changes settings as it walks the arguments
 * from left to right, and leaves through usage() or ending(), which set the action and hand back a
 * copy. Acting on the result is left to the caller. Parsing tests only whether a data directory
 * fits its field; whether it exists is answered separately by check_data_directory.
 */
#include "app/command_line.h"

#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/text_helpers.h"

namespace {

constexpr const char *DEFAULT_DATA_DIRECTORY = ".";

const char *const ERROR_NO_OPTION = "No Options Given";
const char *const ERROR_DISPLAY_MODE = "Give Exactly One Of -C (Colour) And -M (Monochrome)";
const char *const ERROR_NO_LABEL = "The -S Option Needs A Label After It";
const char *const ERROR_PORT = "The -P Option Needs A Serial Port Number From 1 To 4";
const char *const ERROR_DIRECTORY_LENGTH = "The -D Directory Is Longer Than 159 Characters";

// The usage lines: they name every option.
const char *const USAGE_LINES[] = {
    "Usage: worklark -C|-M [-A] [-B] [-Ddir] [-Pn] [-Q] [-S label] [-X] [-Z]",
    "       worklark [-Ddir] -U",
    "       worklark --help | --version",
    "",
    "  -C        colour display",
    "  -M        monochrome display (exactly one of -C and -M is needed)",
    "  -A        Enter accepts a form; F6 is not needed",
    "  -B        do not use the mouse",
    "  -Ddir     keep the data files in directory dir (default: the current one)",
    "  -Pn       dial phone numbers through a modem on serial port n (1 to 4)",
    "  -Q        reports send line feeds without carriage returns",
    "  -S label  name of the \"Systems Affected\" field (16 characters at most)",
    "  -U        run the line-mode update shell on standard input and end",
    "  -X        underline report headings with \"-\"",
    "  -Z        reports do not test whether the printer is ready",
    "",
    "Option letters may be given in upper or lower case; options after -U are not read.",
};

// The display mode starts at -1, which is neither display constant, and keeps that value unless
// parsing ends in ACTION_FULL_SCREEN.
CommandLine defaults() {
  CommandLine line;
  line.action = ACTION_FULL_SCREEN;
  line.options.display_mode = -1;
  line.options.enter_mode = 1;
  line.options.mouse_enabled = 1;
  line.options.modem_port = 0;
  line.options.carriage_return_rule = 1;
  line.options.underline_with_dash = 0;
  line.options.printer_test = 1;
  line.usage_error[0] = '\0';
  copy_bounded(line.data_directory, DEFAULT_DATA_DIRECTORY, sizeof line.data_directory);
  copy_bounded(line.options.systems_label, DEFAULT_SYSTEMS_LABEL, sizeof line.options.systems_label);
  return line;
}

// The label arrives as UTF-8 from the terminal; inside the program it is
// code page 437, cut to 16 characters.
void set_systems_label(CommandLine *line, const char *typed) {
  // Converting comes before cutting, because a character such as é takes two bytes in UTF-8 but
  // one in code page 437; a cut made first would count bytes and could split a character.
  std::string label;
  utf8_to_cp437(typed, label);
  copy_bounded(line->options.systems_label, label.c_str(), sizeof line->options.systems_label);
}

// Arguments from argv[first] on, which -U leaves unread, named on `err`.
void warn_unread(FILE *err, int first, int argc, char **argv) {
  if (first >= argc) return;
  fputs("WORKLARK: options after -U are not read:", err);
  for (int i = first; i < argc; i++) fprintf(err, " %s", argv[i]);
  fputs("\n", err);
}

// 0, or -1 when the directory does not fit.
int set_directory(CommandLine *line, const char *directory) {
  // The >= keeps room for the terminating zero. A path that is too long is refused instead of cut,
  // since a cut path could name another directory.
  if (strlen(directory) >= sizeof line->data_directory) return -1;
  copy_bounded(line->data_directory, directory, sizeof line->data_directory);
  return 0;
}

// The error is copied into the result, so a caller may pass a local buffer, as the parser does
// with not_option.
CommandLine usage(CommandLine *line, const char *error) {
  line->action = ACTION_USAGE;
  copy_bounded(line->usage_error, error, sizeof line->usage_error);
  return *line;
}

CommandLine ending(CommandLine *line, CommandAction action) {
  line->action = action;
  return *line;
}

}  // namespace

// The first argument that ends parsing decides: -P9 --help reports the port, while -C -M --help
// gives help, because the display modes are compared only after the loop. -U also returns before
// that comparison and so needs neither mode.
CommandLine parse_command_line(int argc, char **argv) {
  CommandLine line = defaults();
  Options &options = line.options;
  if (argc < 2) return usage(&line, ERROR_NO_OPTION);

  int colour = 0, monochrome = 0;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (strcmp(arg, "--help") == 0) return ending(&line, ACTION_HELP);
    if (strcmp(arg, "--version") == 0) return ending(&line, ACTION_VERSION);
    if (arg[0] != '-') {
      // The error names the argument, cut so that it stays one line.
      char not_option[sizeof line.usage_error];
      // At most 60 characters of the argument and 44 of fixed text make 104, which fits the 128
      // bytes with the terminating zero.
      snprintf(not_option, sizeof not_option, "'%.60s' Is Not An Option (Options Begin With '-')", arg);
      return usage(&line, not_option);
    }
    // Only the letter and the -P port character are examined; they are
    // compared in upper case. The -D directory and the -S label keep their case.
    switch (upper_ascii(arg[1])) {
      // Letters cannot be joined: -AB sets only the A option, as nothing after the letter is
      // looked at.
      case 'A': options.enter_mode = 0; break;
      case 'B': options.mouse_enabled = 0; break;
      case 'C': colour = 1; break;
      case 'M': monochrome = 1; break;
      case 'D':
        if (set_directory(&line, arg + 2) != 0) return usage(&line, ERROR_DIRECTORY_LENGTH);
        break;
      case 'P':
        // A bare -P fails at the first test, its arg[2] being the terminating zero, so arg[3] is
        // not read past the end.
        if (arg[2] < '1' || arg[2] > '4' || arg[3] != '\0') return usage(&line, ERROR_PORT);
        options.modem_port = arg[2];
        break;
      case 'Q': options.carriage_return_rule = 0; break;
      case 'S':
        if (i + 1 >= argc) return usage(&line, ERROR_NO_LABEL);
        // The label is consumed whatever it looks like: in -S -C the -C becomes the label and
        // chooses no display.
        set_systems_label(&line, argv[++i]);
        break;
      case 'U':
        warn_unread(stderr, i + 1, argc, argv);
        return ending(&line, ACTION_LINE_MODE);
      case 'X': options.underline_with_dash = 1; break;
      case 'Z': options.printer_test = 0; break;
      default: break;  // letters not in the table are ignored
    }
  }
  // Equal marks mean that neither option or both were given; repeating one of them does no harm.
  if (colour == monochrome) return usage(&line, ERROR_DISPLAY_MODE);
  options.display_mode = colour ? DISPLAY_COLOUR : DISPLAY_MONOCHROME;
  return ending(&line, ACTION_FULL_SCREEN);
}

void show_usage_lines(FILE *out) {
  for (const char *line : USAGE_LINES) fprintf(out, "%s\n", line);
}

void show_usage(FILE *out, const char *error) {
  fprintf(out, "\nError - %s:\nNormal Usage Described Below:\n\n", error);
  show_usage_lines(out);
}

int check_data_directory(const char *directory, FILE *err) {
  if (directory_exists(directory)) return 1;
  fprintf(err, "WORKLARK: data directory '%s' does not exist or is not a directory.\n",
          directory);
  return 0;
}
