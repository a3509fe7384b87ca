// The Personnel menu's View command: the resource browser.
#pragma once

#include "people/screens/people_files.h"

// Runs the browser over the people files until Esc or an Alt-key for the
// menu bar (left in pending_menu_key).
void resource_browse(const PeopleFiles *people);
