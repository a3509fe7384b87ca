/*
 * Cuts a help topic's text into pages, lines and pieces for display. A caller takes a line's
 * bounds from help_line and passes them to next_help_piece, then passes each returned pointer back
 * in until it gets null. Nothing is copied but link targets: shown text points into the topic's
 * own buffer, which must outlive the pieces and is not zero-terminated at a piece's end.
 */
#include "helpfile/help_text.h"

#include <cstring>

namespace {

const char *find_in(const char *from, const char *end, char c) {
  for (const char *p = from; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

void copy_cut(char *out, int size, const char *from, const char *to) {
  int n = (int)(to - from);
  if (n > size - 1) n = size - 1;
  if (n < 0) n = 0;
  memcpy(out, from, (size_t)n);
  out[n] = 0;
}

}  // namespace

const char *next_help_piece(const char *line, const char *end, HelpPiece *piece) {
  if (line >= end) return nullptr;
  piece->topic[0] = 0;
  const char *tilde = find_in(line, end, '~');
  // Plain text stops before the tilde, so the next call starts on it and takes the link. With no
  // tilde left, the rest of the line is one piece.
  if (tilde != line) {
    piece->text = line;
    piece->length = (int)((tilde ? tilde : end) - line);
    piece->is_link = 0;
    return tilde ? tilde : end;
  }
  const char *body = tilde + 1;
  piece->is_link = 1;
  const char *quote = find_in(body, end, '"');
  if (quote) {
    // For ~TAGS"Tagged tasks"~ the topic is TAGS and the shown length 12.
    const char *name_end = body;
    while (name_end < quote && *name_end != ' ') ++name_end;
    copy_cut(piece->topic, HELP_LINK_NAME_SIZE, body, name_end);
    const char *shown = quote + 1;
    const char *close_quote = find_in(shown, end, '"');
    const char *shown_end = close_quote ? close_quote : end;
    piece->text = shown;
    piece->length = (int)(shown_end - shown);
    // The search starts after the closing quote, so a tilde inside the shown text does not end the
    // link.
    const char *closing = close_quote ? find_in(close_quote + 1, end, '~') : nullptr;
    // Only the shown length is cut; the returned pointer still skips the whole link, so the
    // cut-off rest does not reappear as plain text.
    if (piece->length > HELP_LINK_TEXT_SIZE - 1) piece->length = HELP_LINK_TEXT_SIZE - 1;
    return closing ? closing + 1 : end;
  }
  const char *closing = find_in(body, end, '~');
  const char *name_end = closing ? closing : end;
  copy_cut(piece->topic, HELP_LINK_NAME_SIZE, body, name_end);
  piece->text = body;
  piece->length = (int)(name_end - body);
  if (piece->length > HELP_LINK_TEXT_SIZE - 1) piece->length = HELP_LINK_TEXT_SIZE - 1;
  return closing ? closing + 1 : end;
}

int help_line_count(const char *text) {
  int lines = 0;
  const char *p = text;
  while (*p) {
    const char *lf = strchr(p, '\n');
    ++lines;
    // A final line feed opens no further line: "a\nb" and "a\nb\n" both count 2, and an empty text
    // 0.
    if (!lf) break;
    p = lf + 1;
  }
  return lines;
}

const char *help_line(const char *text, int index, const char **end) {
  const char *p = text;
  for (int i = 0; *p; ++i) {
    const char *lf = strchr(p, '\n');
    const char *stop = lf ? lf : p + strlen(p);
    if (i == index) {
      *end = stop;
      return p;
    }
    if (!lf) break;
    p = lf + 1;
  }
  // `*end` is left unset here, so test the result before using it.
  return nullptr;
}

int help_page_count(int lines) {
  if (lines <= HELP_PAGE_LINES) return 1;
  // Rounds up: 32 lines give 2 pages, 33 give 3.
  return (lines + HELP_PAGE_LINES - 1) / HELP_PAGE_LINES;
}
