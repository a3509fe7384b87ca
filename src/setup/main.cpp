// setup: asks five questions, one key each, and writes TASK.BAT, the batch
// file that starts worklark with the matching options.
#include <cstdio>
#include <cstring>

#include "platform/raw_input.h"
#include "setup/ask.h"
#include "setup/setup_output.h"
#include "setup/setup_screens.h"
#include "setup/task_bat.h"

namespace {

// setup takes no arguments; --no-wait (not advertised) skips the pauses so
// that tests can drive the program quickly.
bool read_arguments(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--no-wait") == 0) {
      setup_skip_waits();
      continue;
    }
    std::fprintf(stderr, "setup: unexpected argument '%s' - setup takes no arguments\n", argv[i]);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!read_arguments(argc, argv)) return 2;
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
