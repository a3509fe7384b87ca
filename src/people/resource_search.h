// Finding a person by a piece of text in the fields the browser's find
// looks at.
#pragma once
#include "people/resources.h"

// The text a find searches: name, department, phone, mail code, street,
// city and zip code, each without trailing blanks, joined by single blanks,
// in upper case (state and serial are not searched). out holds at least
// RESOURCE_SEARCH_TEXT_SIZE bytes.
constexpr int RESOURCE_SEARCH_TEXT_SIZE = 160;
void resource_search_text(const ResourceRecord *person, char *out);
// The first person from `record` on (in list order) whose search text holds
// `wanted` (compared in upper case; trailing blanks of wanted ignored): its
// record number with the person in *found, or 0 when none does.
int resource_search_from(int record, const char *wanted, ResourceRecord *found);
