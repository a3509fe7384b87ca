// What an import tells about each entry, shared by the JSON and iCalendar
// readers: the notes on text that was cut or replaced, and the count per
// field of what had no home in a task.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "openformats/task_text.h"

// What an import left out, per field: the field and how many entries had it.
using LeftOut = std::vector<std::pair<std::string, long>>;

// Counts one more entry that had `what`.
void count_left_out(LeftOut *left_out, const std::string &what);

// The notes for storing one text field (`field` as it is named to the user,
// e.g. "\"description\""): cut to `width` characters (none when width is
// 0), characters replaced, tabs and line ends blanked. Each is `prefix`
// (the entry's place) and its words.
void note_loss(std::vector<std::string> *notes, const std::string &prefix, const std::string &field,
               const FieldLoss &loss, int width);
// The same for a memo, cut to its grid.
void note_memo_loss(std::vector<std::string> *notes, const std::string &prefix, const FieldLoss &loss);
