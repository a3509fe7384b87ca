// The Setup menu: the browser's default display format and sort order, the
// printer control codes, the first day of the week and the modem strings.
// Each command changes the in-memory settings, saves TSK.CFG and says so.
#pragma once

// `systems_label` names the systems field in the menu (option -S).
void setup_display_format(const char *systems_label);
void setup_sort_order(const char *systems_label);
void setup_printer(int column, int row);
void setup_custom_codes();
void setup_week_start(int column, int row);
void setup_dialing(int column, int row);
