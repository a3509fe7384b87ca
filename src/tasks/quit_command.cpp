/*
 * Quitting only sets a flag; both position arguments are ignored.
 */
#include "tasks/quit_command.h"

#include "ui/menu_bar.h"

void quit_command(int, int) { menu_quit = 1; }
