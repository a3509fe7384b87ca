// Small text helpers shared by the whole program.
#pragma once
#include <cstddef>

// Length of `text` without its trailing white space.
size_t trimmed_length(const char *text);
void trim_right(char *text);
int compare_names(const char *a, const char *b);
int compare_nocase(const char *a, const char *b);
void append_char(char *text, char c);
const char *bracket_field(const char *text, int width);
const char *nth_word(const char *text, int n);
int word_count(const char *text);
void copy_bounded(char *out, const char *text, int size);
// head, then `label_text` with its first letter not in `used_letters` marked
// as the hot key, then tail.
const char *hotkey_label(const char *head, const char *label_text, const char *used_letters, const char *tail);
// The label of the systems_affected field when option -S gives none (at
// most 16 characters).
extern const char DEFAULT_SYSTEMS_LABEL[];
