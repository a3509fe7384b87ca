// The Quit menu's command, and the forced end when the program cannot go on.
#pragma once

// Ends the menu bar loop (menu_quit); start-up then shuts the program down.
void quit_command(int column, int row);

// Why the program was made to end (no folder could be kept open), or null.
extern const char *forced_end_reason;
// Ends the menu bar loop like Quit and records why; start-up then shuts
// down in order and ends with a non-zero status.
void force_program_end(const char *reason);
