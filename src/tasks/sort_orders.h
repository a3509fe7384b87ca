// The names of the seven sort orders, shared by the task browser, the
// reports and Setup: the browser's "Pick Sort" menu and the reports' sort lines.
#pragma once
#include <string>

#include "tasks/task_folder.h"

// The name of an order in menus ("Priority", ..., `systems_label`, "Start Date").
const char *sort_order_name(int order, const char *systems_label);
// The sort line of a report summary ("Sorted by Priority", ...).
std::string sort_order_line(int order, const char *systems_label);
// The item text of the sort-order select menu, items separated by "|" with
// help identifier "shelp1"; `systems_label` gets the first hot letter not
// already taken by the other items.
std::string sort_menu_text(const char *systems_label);
// Its window title.
extern const char SORT_MENU_TITLE[];
