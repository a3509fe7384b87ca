// The Setup menu: the browser's default display format and sort order, the
// printer control codes, the first day of the week and the modem strings.
// Each command changes the run's settings it is given, saves them to TSK.CFG
// of `directory`, the data directory, and says so.
#pragma once
#include "config/config_files.h"

// `systems_label` names the systems field in the menu (option -S).
void setup_display_format(const char *directory, ConfigRecord *settings, const char *systems_label);
void setup_sort_order(const char *directory, ConfigRecord *settings, const char *systems_label);
void setup_printer(const char *directory, ConfigRecord *settings);
void setup_custom_codes(const char *directory, ConfigRecord *settings);
void setup_week_start(const char *directory, ConfigRecord *settings);
void setup_dialing(const char *directory, ConfigRecord *settings);
