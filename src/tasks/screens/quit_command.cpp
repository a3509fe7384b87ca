/*
 * Requests program end by setting shared state, without exiting here.
 */
#include "tasks/screens/quit_command.h"

#include "ui/menu_bar.h"

const char *forced_end_reason = nullptr;

void quit_command(int, int) { menu_quit = 1; }

void force_program_end(const char *reason) {
  // Keeps only the pointer, so the text must stay alive.
  forced_end_reason = reason;
  menu_quit = 1;
}
