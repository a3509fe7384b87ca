// One question of the setup program.
#pragma once
#include "setup/setup_screens.h"

// Clears the screen, shows the header and the screen's text, and reads keys
// until one that the screen accepts; returns it (13 for Enter). Esc ends the
// program ("Setup Canceled...", status 0); so does the end of the input
// (status 1). Neither touches TASK.BAT.
int ask(const SetupScreen &screen);
