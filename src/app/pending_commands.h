// Stand-ins for the menu commands that this version does not have yet. Each
// shows a notice saying so; the main menu table refers to one function per
// missing command, so that each is replaced by the real command on its own.
#pragma once

// Reports menu.
void pending_timeslips_report(int column, int row);
void pending_allocation_report(int column, int row);

// 1 when `command` is one of the stand-ins above (each stand-in is listed in
// the table in pending_commands.cpp; remove it there with its function).
int is_pending_command(void (*command)(int column, int row));
