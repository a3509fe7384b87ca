// One pass over the bytes with a depth counter and string state.
#include "openformats/json_entries.h"

namespace {

// Finds where the top-level entries of a JSON text begin and end without parsing them.
// find_json_entries picks the form by the first character that is not white space, then alternates
// between skipping a value, recording it and checking the separator. One Scanner carries position
// and line through all of this, so each step starts where the last one stopped.
struct Scanner {
  const std::string &text;
  size_t at = 0;
  long line = 1;

  bool done() const { return at >= text.size(); }
  void skip_space() {
    while (at < text.size()) {
      char c = text[at];
      if (c == '\n') {
        ++line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++at;
    }
  }
  // Moves past one value that starts at `at`; false when the text ends
  // inside it. Brackets inside strings do not count.
  bool skip_value() {
    // Both bracket kinds share one depth, so a mismatched pair such as {] still ends the value
    // here and is left to the parser.
    int depth = 0;
    bool in_string = false;
    while (at < text.size()) {
      char c = text[at];
      if (in_string) {
        if (c == '\\') {
          // Steps onto the escaped character, and the ++at below steps past it, so the quote in \"
          // does not end the string.
          ++at;
        } else if (c == '"') {
          in_string = false;
          if (depth == 0) {
            ++at;
            return true;
          }
        }
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        // The bracket is not consumed: for [1] the caller must still find it to see the array
        // close.
        if (depth == 0) return true;  // the end of the array: a scalar ended before it
        if (--depth == 0) {
          ++at;
          return true;
        }
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        return true;
      }
      if (c == '\n') ++line;
      ++at;
    }
    // A bare scalar may run up to the end of the text; an open string or bracket may not.
    return depth == 0 && !in_string;
  }
};

bool fail(JsonLayout *layout, long line, const std::string &what) {
  layout->error = what;
  layout->error_line = line;
  return false;
}

void add(JsonLayout *layout, long keep, size_t begin, size_t end, long line) {
  // The count goes up even when nothing is stored: with keep 2 and three entries, count is 3 and
  // entries holds 2.
  if (layout->count++ < keep) layout->entries.push_back({begin, end, line});
}

}  // namespace

bool find_json_entries(const std::string &bytes, long keep, JsonLayout *layout) {
  *layout = JsonLayout();
  Scanner s{bytes};
  s.skip_space();
  if (s.done()) return fail(layout, s.line, "the file is empty");
  if (bytes[s.at] == '{') {
    // One object after another, as with rc.json.array=off.
    layout->lines_form = true;
    while (!s.done()) {
      size_t begin = s.at;
      // Taken before the skip, because s.line moves on through an entry of several lines.
      long line = s.line;
      if (bytes[s.at] != '{') return fail(layout, s.line, "not an object where an entry should begin");
      if (!s.skip_value()) return fail(layout, line, "the entry has no end");
      add(layout, keep, begin, s.at, line);
      s.skip_space();
      // Some writers put a comma after each object; one is taken.
      if (!s.done() && bytes[s.at] == ',') {
        ++s.at;
        s.skip_space();
      }
    }
    return true;
  }
  if (bytes[s.at] != '[') return fail(layout, s.line, "the file is not an array of task objects");
  ++s.at;
  s.skip_space();
  if (!s.done() && bytes[s.at] == ']') {
    ++s.at;
  } else {
    for (;;) {
      if (s.done()) return fail(layout, s.line, "the array has no end");
      size_t begin = s.at;
      long line = s.line;
      if (bytes[s.at] == ']') return fail(layout, s.line, "a comma after the last entry");
      // skip_value stops at once on a comma at depth 0, so without this test [1,,2] would record
      // an empty entry.
      if (bytes[s.at] == ',') return fail(layout, s.line, "a comma where an entry should be");
      if (!s.skip_value()) return fail(layout, line, "the entry has no end");
      add(layout, keep, begin, s.at, line);
      s.skip_space();
      if (s.done()) return fail(layout, s.line, "the array has no end");
      if (bytes[s.at] == ']') {
        ++s.at;
        break;
      }
      if (bytes[s.at] != ',') return fail(layout, s.line, "a comma missing after the entry that begins on line " +
                                                            std::to_string(line));
      ++s.at;
      s.skip_space();
    }
  }
  s.skip_space();
  if (!s.done()) return fail(layout, s.line, "text after the end of the array");
  return true;
}
