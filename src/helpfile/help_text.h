// The text of a help topic: lines ended by a line feed, and links marked
// with tildes. "~NAME~" shows NAME and leads to the topic NAME;
// "~NAME"Shown text"~" shows the text between the quotes and leads to the
// topic named by the text after the tilde up to the first blank or quote.
// The long form is chosen when a double quote follows the tilde anywhere on
// the rest of the line.
#pragma once

constexpr int HELP_TEXT_SIZE = 10000;   // a topic with its terminating zero
constexpr int HELP_PAGE_LINES = 16;
constexpr int HELP_MAX_PAGES = 9;
constexpr int HELP_LINK_NAME_SIZE = 20;  // 19 characters and a zero
constexpr int HELP_LINK_TEXT_SIZE = 30;  // 29 characters and a zero

// One piece of a line: plain text, or a link with what it shows.
struct HelpPiece {
  const char *text;  // what is shown
  int length;
  int is_link;
  char topic[HELP_LINK_NAME_SIZE];  // link target (links only), cut to fit
};

// Splits the part of a line from `line` to `end` (the line feed not
// included) into its next piece. Returns a pointer after the piece, or null
// when nothing is left. Link names and shown texts longer than their fields
// are cut; a link without its closing tilde runs to the end of the line.
const char *next_help_piece(const char *line, const char *end, HelpPiece *piece);

// Number of lines in a topic text (a last line without its line feed counts).
int help_line_count(const char *text);
// The start of line `index` (from 0) and, in *end, where it stops (before
// its line feed); null when there is no such line.
const char *help_line(const char *text, int index, const char **end);
// Number of pages of a topic of `lines` lines (at least one).
int help_page_count(int lines);
