// The words of the import notes, in one place for both readers.
#include "openformats/import_notes.h"

// Turns the losses of storing a text into sentences for the user, and tallies fields left out. The
// tally is searched from the front and a new name appended with 1, so it keeps the order of first
// appearance. One field can yield several notes, since each kind of loss is tested on its own.
void count_left_out(LeftOut *left_out, const std::string &what) {
  for (auto &entry : *left_out)
    if (entry.first == what) {
      ++entry.second;
      return;
    }
  left_out->emplace_back(what, 1);
}

void note_loss(std::vector<std::string> *notes, const std::string &prefix, const std::string &field,
               const FieldLoss &loss, int width) {
  if (loss.cut && width > 0) notes->push_back(prefix + field + " cut to " + std::to_string(width) + " characters");
  if (!loss.replaced.empty())
    notes->push_back(prefix + field + ": \"" + shown_characters(loss.replaced) +
                     "\" not in the code page, replaced by \"?\"");
  if (loss.blanked) notes->push_back(prefix + field + ": tabs or line ends became blanks");
}

void note_memo_loss(std::vector<std::string> *notes, const std::string &prefix, const FieldLoss &loss) {
  if (loss.cut)
    notes->push_back(prefix + "the memo cut to " + std::to_string(TASK_MEMO_LINES) + " lines of " +
                     std::to_string(TASK_MEMO_WIDTH) + " characters");
  // Width 0 silences the general cut note, as the memo's own is already written above.
  note_loss(notes, prefix, "the memo", loss, 0);
}
