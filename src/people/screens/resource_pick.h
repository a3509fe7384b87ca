// The "GENPICK" pick list of people, used by the assigned-person fields.
#pragma once
#include "people/resources.h"

// Shows the names of all people (each the first 12 characters of the name
// field, blanks kept, sorted by the pick list) and returns the chosen name
// as stored, or "" after
// Esc or when there is nobody. The text lives in a static buffer that the
// next call overwrites.
const char *resource_pick(const ResourceDatabase *db);
