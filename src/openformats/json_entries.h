// The layout of an import file before any entry is parsed: where each
// top-level entry begins and ends and on which line, for the two forms task
// managers write (an array of objects, or one object per line). Each entry
// is then parsed on its own by the JSON library, so an import never holds
// the whole file as a document, and an error can name its entry's line.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct JsonEntry {
  size_t begin, end;  // bytes [begin, end) of the entry
  long line;          // the line it begins on, from 1
};

struct JsonLayout {
  std::vector<JsonEntry> entries;  // at most `keep` of them
  long count = 0;                  // how many entries the file has
  bool lines_form = false;         // one object per line, no array around them
  std::string error;               // what is wrong between or around the entries
  long error_line = 0;
};

// Finds the entries of `bytes`: a JSON array, or objects one after another
// (one per line). Strings and nesting are followed only to find where an
// entry ends; what is inside is left to the parser. Counts every entry but
// keeps only the first `keep` (so a file of millions of tiny entries is
// refused by its count, not held). False with `error` and `error_line` when
// the text around the entries is not an array: a stray character, a
// missing comma, a comma after the last entry, or no end.
bool find_json_entries(const std::string &bytes, long keep, JsonLayout *layout);
