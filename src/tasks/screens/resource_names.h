// The two uses the task form makes of the resource database: checking a
// typed name against the people listed, and the pick list of their names.
#pragma once

// "TBD" (any case) or the name of a person, compared in upper case without
// trailing blanks; the stored form (the person's name as listed, or "TBD"
// padded to 12) replaces the 12 characters of `value`. 1 valid, 0 not.
int resource_name_valid(char *value);
// The pick list of the people's names (help "GENPICK"); the chosen name, or
// an empty text after Esc or when nobody is listed.
const char *resource_pick();
