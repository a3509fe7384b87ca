// worklark's command line: the options, their settings and the usage text.
#pragma once
#include <cstdio>

#include "store/file_names.h"

constexpr int DISPLAY_MONOCHROME = 0;  // -M
constexpr int DISPLAY_COLOUR = 2;      // -C

// Settings taken from the command line, applied by start-up to the modules
// that own them.
struct Options {
  int display_mode;          // DISPLAY_COLOUR or DISPLAY_MONOCHROME
  int enter_mode;            // 0 with -A (Enter accepts a form), else 1
  int mouse_enabled;         // 0 with -B
  char modem_port;           // '1'..'4' with -P, 0 for no dialer
  int carriage_return_rule;  // 0 with -Q (reports send line feeds alone)
  int underline_with_dash;   // 1 with -X (headings underlined with "-")
  int printer_test;          // 0 with -Z (no printer-ready test)
  char systems_label[17];    // -S in code page 437, else "Systems Affected"
};

enum CommandAction {
  ACTION_FULL_SCREEN = 0,  // run the menu-driven program
  ACTION_LINE_MODE = 1,    // -U: run the line-mode update shell
  ACTION_USAGE = 2,        // print the usage text with usage_error and end
  ACTION_HELP = 3,         // --help: print the usage lines and end
  ACTION_VERSION = 4,      // --version: print the version and end
};

// What the command line asks for.
struct CommandLine {
  CommandAction action;
  Options options;
  char usage_error[128];                      // the error line of ACTION_USAGE, else empty
  char data_directory[DATA_DIRECTORY_SIZE];   // -D, else the current directory
};

// Reads the arguments (argv[1] .. argv[argc-1]), starting from the defaults.
// Stops at -U, so later arguments are not read; they are named on standard
// error, so that a script's "-U -Ddata" does not work on the current
// directory unnoticed.
CommandLine parse_command_line(int argc, char **argv);

// Prints the usage lines alone (--help).
void show_usage_lines(FILE *out);

// Prints the error line and the usage text.
void show_usage(FILE *out, const char *error);

// 1 when `directory` names an existing directory; otherwise prints a
// message saying so on `err` and returns 0.
int check_data_directory(const char *directory, FILE *err);
