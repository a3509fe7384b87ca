// Start-up, the main menu loop and shut-down of the full-screen program.
#pragma once
#include "app/command_line.h"

// Runs the full-screen program with the parsed options; returns the exit status.
int run_full_screen(const Options &options);
