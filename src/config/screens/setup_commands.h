// The Setup menu: the browser's default display format and sort order, the
// printer control codes, the first day of the week and the modem strings.
// Each command changes the run's settings it is given, saves them to TSK.CFG
// and says so.
#pragma once
#include "config/config_files.h"

// `systems_label` names the systems field in the menu (option -S).
void setup_display_format(ConfigRecord *settings, const char *systems_label);
void setup_sort_order(ConfigRecord *settings, const char *systems_label);
void setup_printer(ConfigRecord *settings);
void setup_custom_codes(ConfigRecord *settings);
void setup_week_start(ConfigRecord *settings);
void setup_dialing(ConfigRecord *settings);
