// The Personnel menu's View command: the resource browser.
#pragma once

#include "people/resources.h"
#include "people/screens/people_files.h"

// The find string, kept for the whole run.
extern char resource_search[RESOURCE_SEARCH_SIZE];

// Runs the browser over the people files until Esc or an Alt-key for the
// menu bar (left in pending_menu_key).
void resource_browse(const PeopleFiles *people);
