// The Quit menu's command.
#pragma once

// Ends the menu bar loop (menu_quit); start-up then shuts the program down.
void quit_command(int column, int row);
