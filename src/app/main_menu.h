// The main menu: six menus on the bar (Tasks, Personnel, Reports, Setup,
// Info, Quit), their items, help identifiers and commands.
#pragma once
#include "ui/menu_bar.h"

constexpr int MAIN_MENU_COUNT = 6;

// The table for run_menu_bar: MAIN_MENU_COUNT entries and the end entry
// (column 0). Not const: each entry keeps its highlighted item.
extern MenuEntry main_menu[MAIN_MENU_COUNT + 1];
