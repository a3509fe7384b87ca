// The hypertext help viewer: F1 shows the topic of the current help
// identifier in a window of 16-line pages, with links between topics
// followed by Enter (or a click) and Alt+F1 going back along the way.
#pragma once

#include "helpfile/help_index.h"

// Opens the help file (PATH, then fallback_directory, then beside the
// program and ../share/worklark) and reads its index; installs the F1
// viewer either way, so that F1 can say what is missing. 1 when the file is
// open, else 0 (a missing file is not reported here; a short index shows
// "Error Reading Header" and leaves no topics).
int help_open(const char *fallback_directory, const char *file_name);
// Removes the F1 viewer, releases the index and closes the file.
void help_close();
// The viewer on the topic `help_id` (or "_DEFAULT" when that has none),
// under `window_title`. The caller sets in_help around it.
void show_help(const char *window_title, const char *help_id);
// The offset of a topic of the open help file, or HELP_NOT_FOUND.
long help_lookup(const char *name);
// The open help file (tests read its topics).
const HelpFile *open_help_file_handle();
