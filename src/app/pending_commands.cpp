/*
 * Provides menu commands that only show a notice, and recognises them by comparing function
 * addresses with a table.
 */
#include "app/pending_commands.h"

#include <cstdio>

#include "ui/messages.h"

static void not_available(const char *what) { show_not_available(what); }

void pending_timeslips_report(int, int) { not_available("Timeslips Report"); }
void pending_allocation_report(int, int) { not_available("Resource Allocation Report"); }

// Every stand-in above, for is_pending_command.
static void (*const PENDING_COMMANDS[])(int, int) = {
    pending_timeslips_report,
    pending_allocation_report,
};

// A command that is not in the table gives 0, and so does null.
int is_pending_command(void (*command)(int, int)) {
  for (auto pending : PENDING_COMMANDS)
    if (pending == command) return 1;
  return 0;
}
