// Small text helpers shared by the whole program. Texts are CP437; case
// folding touches the ASCII letters only, so results never depend on the
// locale. Results returned as text live in static buffers that the next call
// of the same helper overwrites.
#include "store/text_helpers.h"

#include <cstring>

#include "platform/ascii.h"

// The default spelled once: both arrays need it as an initializer.
const char DEFAULT_SYSTEMS_LABEL[] = "Systems Affected";

constexpr int BRACKET_FIELD_SIZE = 60;  // "[" + at most 57 characters + "]" + NUL
constexpr int WORD_SIZE = 80;
constexpr int HOTKEY_LABEL_SIZE = 132;

static int is_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

size_t trimmed_length(const char *text) {
  size_t length = strlen(text);
  while (length > 0 && is_white(static_cast<unsigned char>(text[length - 1]))) --length;
  return length;
}

void trim_right(char *text) { text[trimmed_length(text)] = '\0'; }

// Compares the first a_length and b_length characters without case, like a
// string comparison: the shorter text sorts first when it is a prefix.
static int compare_folded(const char *a, size_t a_length, const char *b, size_t b_length) {
  for (size_t i = 0;; ++i) {
    int ca = i < a_length ? fold(static_cast<unsigned char>(a[i])) : 0;
    int cb = i < b_length ? fold(static_cast<unsigned char>(b[i])) : 0;
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

int compare_names(const char *a, const char *b) {
  return compare_folded(a, trimmed_length(a), b, trimmed_length(b));
}

int compare_nocase(const char *a, const char *b) { return compare_ascii_nocase(a, b); }

void append_char(char *text, char c) {
  size_t length = strlen(text);
  text[length] = c;
  text[length + 1] = '\0';
}

const char *bracket_field(const char *text, int width) {
  static char field[BRACKET_FIELD_SIZE];
  if (width < 0) width = 0;
  if (width > BRACKET_FIELD_SIZE - 3) width = BRACKET_FIELD_SIZE - 3;
  int length = static_cast<int>(strnlen(text, static_cast<size_t>(width)));
  field[0] = '[';
  memcpy(field + 1, text, static_cast<size_t>(length));
  memset(field + 1 + length, ' ', static_cast<size_t>(width - length));
  field[1 + width] = ']';
  field[2 + width] = '\0';
  return field;
}

// Start of the n-th blank-separated word (counting from 1), or null.
static const char *word_start(const char *text, int n) {
  int count = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == ' ') continue;
    if (p == text || p[-1] == ' ') {
      if (++count == n) return p;
    }
  }
  return nullptr;
}

const char *nth_word(const char *text, int n) {
  static char word[WORD_SIZE];
  word[0] = '\0';
  const char *start = n >= 1 ? word_start(text, n) : nullptr;
  if (!start) return word;
  int length = 0;
  while (start[length] && start[length] != ' ' && length < WORD_SIZE - 1) ++length;
  memcpy(word, start, static_cast<size_t>(length));
  word[length] = '\0';
  return word;
}

int word_count(const char *text) {
  int count = 0;
  for (const char *p = text; *p; ++p)
    if (*p != ' ' && (p == text || p[-1] == ' ')) ++count;
  return count;
}

void copy_bounded(char *out, const char *text, int size) {
  if (size <= 0) return;
  size_t length = strnlen(text, static_cast<size_t>(size - 1));
  memcpy(out, text, length);
  out[length] = '\0';
}


const char *hotkey_label(const char *head, const char *label_text, const char *used_letters, const char *tail) {
  static char label[HOTKEY_LABEL_SIZE];
  size_t length = 0;
  auto add = [&](char c) {
    if (length < HOTKEY_LABEL_SIZE - 1) label[length++] = c;
  };
  for (const char *p = head; *p; ++p) add(*p);
  int marked = 0;
  for (const char *p = label_text; *p; ++p) {
    if (!marked && !strchr(used_letters, *p)) {
      add('~');
      marked = 1;
    }
    add(*p);
  }
  for (const char *p = tail; *p; ++p) add(*p);
  label[length] = '\0';
  return label;
}
