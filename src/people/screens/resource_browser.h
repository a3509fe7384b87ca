// The Personnel menu's View command: the resource browser.
#pragma once

// Runs the browser until Esc or an Alt-key for the menu bar (left in
// pending_menu_key). The arguments (a menu command's pop-up position) are
// not used.
void resource_browse(int column, int row);
