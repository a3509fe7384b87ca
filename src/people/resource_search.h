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
// The search string as it is matched: without trailing blanks, in upper
// case. key holds RESOURCE_SEARCH_SIZE bytes; empty when nothing is left.
void resource_search_key(const char *wanted, char *key);
