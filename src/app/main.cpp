// worklark: reads the command line, then runs the line-mode update shell
// (-U) or the full-screen program.
#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/signals.h"
#include "platform/version.h"
#include "linemode/line_mode.h"

namespace {
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_DIRECTORY = 1;
}  // namespace

int main(int argc, char **argv) {
  signals_ignore_file_limit();  // both modes: a write past `ulimit -f` fails like a full disk
  CommandLine line = parse_command_line(argc, argv);
  if (line.action == ACTION_HELP) {
    show_usage_lines(stdout);
    return 0;
  }
  if (line.action == ACTION_VERSION) return print_version("worklark");
  if (line.action == ACTION_USAGE) {
    show_usage(stderr, line.usage_error);
    return EXIT_USAGE;
  }
  if (!check_data_directory(line.data_directory, stderr)) return EXIT_NO_DIRECTORY;
  if (line.action == ACTION_LINE_MODE) return run_line_mode(line.data_directory, stdin, stdout);
  return run_full_screen(line.options, line.data_directory);
}
