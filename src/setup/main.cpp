// setup: asks five questions, one key each, and writes TASK.BAT, the batch
// file that starts worklark with the matching options.
#include <cstdio>
#include <cstring>

#include "platform/raw_input.h"
#include "platform/version.h"
#include "setup/ask.h"
#include "setup/setup_output.h"
#include "setup/setup_screens.h"
#include "setup/task_bat.h"

namespace {

// The program is `setup` in the build tree and `worklark-setup` once
// installed; the usage names it as it was started.
const char *program_name(const char *argv0) {
  const char *slash = std::strrchr(argv0, '/');
  return slash ? slash + 1 : argv0;
}

int usage(FILE *out, const char *argv0) {
  const char *name = program_name(argv0);
  int written = std::fprintf(out,
                             "usage: %s\n"
                             "       %s --help | --version\n"
                             "Asks five questions, one key each (display, modem port, Enter in forms,\n"
                             "report underlining, printer line feeds), and writes TASK.BAT in the\n"
                             "current directory: the command line that starts worklark with them.\n",
                             name, name);
  return written < 0 || std::fflush(out) != 0 ? 1 : 0;
}

enum ArgumentsResult { RUN_SETUP, SHOW_HELP, SHOW_VERSION, BAD_ARGUMENTS };

// setup takes no arguments but --help and --version; --no-wait (not
// advertised) skips the pauses so that tests can drive the program quickly.
ArgumentsResult read_arguments(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--no-wait") == 0) {
      setup_skip_waits();
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0) return SHOW_HELP;
    if (std::strcmp(argv[i], "--version") == 0) return SHOW_VERSION;
    std::fprintf(stderr, "setup: unexpected argument '%s' - setup takes no arguments\n", argv[i]);
    return BAD_ARGUMENTS;
  }
  return RUN_SETUP;
}

}  // namespace

int main(int argc, char **argv) {
  switch (read_arguments(argc, argv)) {
    case SHOW_HELP: return usage(stdout, argv[0]);
    case SHOW_VERSION: return print_version(program_name(argv[0]));
    case BAD_ARGUMENTS:
      usage(stderr, argv[0]);
      return 2;
    case RUN_SETUP: break;
  }
  raw_input_begin();
  setup_clear_screen();
  setup_wait(10);
  ask(TITLE_SCREEN);
  int answers[5];
  for (int i = 0; i < 5; i++) answers[i] = ask(QUESTION_SCREENS[i]);
  raw_input_end();
  switch (write_task_bat(build_command_line(answers))) {
    case TASK_BAT_NOT_CREATED:
      setup_write("ERROR - Could not open TASK.BAT for output\n");
      setup_exit(1);
    case TASK_BAT_NOT_WRITTEN:
      setup_write("ERROR - Could not write TASK.BAT\n");
      setup_exit(1);
    case TASK_BAT_WRITTEN:
      break;
  }
  setup_clear_screen();
  setup_write(CLOSING_TEXT);
  setup_write("\n");
  setup_exit(0);
}
