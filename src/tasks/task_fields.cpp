#include "tasks/task_fields.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/dates.h"

int date_value_valid(const char *value) {
  bool blank = false;
  for (int i = 0; i < 6; ++i) {
    if (value[i] == ' ') blank = true;
    else if (!isdigit(static_cast<unsigned char>(value[i]))) return 0;
  }
  return blank || is_valid_date(value) ? 1 : 0;
}

// The first blank-separated word of an hours value, in `word`.
static void first_word(const char *value, char word[HOURS_WIDTH + 1]) {
  int i = 0;
  while (i < HOURS_WIDTH && value[i] == ' ') ++i;
  int n = 0;
  while (i < HOURS_WIDTH && value[i] && value[i] != ' ') word[n++] = value[i++];
  word[n] = '\0';
}

int hours_value_valid(const char *value) {
  char word[HOURS_WIDTH + 1];
  first_word(value, word);
  int points = 0;
  for (const char *p = word; *p; ++p) {
    if (*p == '.') ++points;
    else if (!isdigit(static_cast<unsigned char>(*p))) return 0;
  }
  if (points > 1) return 0;
  return atof(word) < HOURS_LIMIT ? 1 : 0;
}

void format_hours(char *value) {
  if (!hours_value_valid(value)) return;
  char word[HOURS_WIDTH + 1];
  first_word(value, word);
  char digits[16];
  bool number = strpbrk(word, "0123456789") != nullptr;
  snprintf(digits, sizeof digits, "%7.2f", number ? atof(word) : 0.0);
  memcpy(value, digits, HOURS_WIDTH);
}

// The search runs over every task of a folder, so its text is built with a
// running end instead of string calls that measure it again at each step.
struct SearchText {
  char *out;
  size_t used = 0;
  // A field trimmed of trailing blanks, within its width, upper-cased.
  void field(const char *text, size_t width) {
    size_t n = strnlen(text, width);
    // Fields are stored padded with blanks: they are dropped eight at a time.
    constexpr uint64_t BLANKS = 0x2020202020202020ull;
    uint64_t word;
    while (n >= 8 && (memcpy(&word, text + n - 8, 8), word == BLANKS)) n -= 8;
    while (n > 0 && text[n - 1] == ' ') --n;
    if (used + n >= SEARCH_TEXT_SIZE) n = SEARCH_TEXT_SIZE - 1 - used;
    for (size_t i = 0; i < n; ++i) {
      char c = text[i];
      out[used + i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    used += n;
  }
  void bar() {
    if (used + 1 < SEARCH_TEXT_SIZE) out[used++] = '|';
  }
};

// The number with at least seven digits, as "%07lu" writes it.
static size_t number_digits(uint32_t number, char digits[16]) {
  char reversed[16];
  size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (n < 7) reversed[n++] = '0';
  for (size_t i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  return n;
}

static size_t build_search_text(const TaskRecord *task, char *out) {
  char number[16];
  size_t digits = number_digits(task->task_number, number);
  SearchText text{out};
  text.field(task->recorded_by, sizeof task->recorded_by);
  text.bar();
  text.field(task->project_id, sizeof task->project_id);
  text.bar();
  text.field(task->assigned_to, sizeof task->assigned_to);
  text.bar();
  text.field(task->systems_affected, sizeof task->systems_affected);
  text.bar();
  text.field(number, digits);
  text.bar();
  text.field(task->description, sizeof task->description);
  out[text.used] = '\0';
  return text.used;
}

void search_text(const TaskRecord *task, char *out) { build_search_text(task, out); }

// A search string of digits only that reads as this task's number.
static bool names_number(const TaskRecord *task, const char *wanted, size_t length) {
  if (length == 0 || length > 10) return false;
  for (const char *p = wanted; *p; ++p)
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  return strtoul(wanted, nullptr, 10) == task->task_number;
}

int task_matches(const TaskRecord *task, const char *wanted) {
  char text[SEARCH_TEXT_SIZE];
  size_t used = build_search_text(task, text);
  size_t length = strlen(wanted);
  return memmem(text, used, wanted, length) != nullptr || names_number(task, wanted, length) ? 1 : 0;
}
