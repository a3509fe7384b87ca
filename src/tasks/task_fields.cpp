#include "tasks/task_fields.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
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

// A text field trimmed of trailing blanks, within its width.
static void append_field(char *out, size_t size, const char *field, size_t width) {
  size_t n = strnlen(field, width);
  while (n > 0 && field[n - 1] == ' ') --n;
  size_t used = strlen(out);
  if (used + n >= size) n = size - used - 1;
  memcpy(out + used, field, n);
  out[used + n] = '\0';
}

void search_text(const TaskRecord *task, char *out) {
  out[0] = '\0';
  char number[16];
  snprintf(number, sizeof number, "%07lu", static_cast<unsigned long>(task->task_number));
  append_field(out, SEARCH_TEXT_SIZE, task->recorded_by, sizeof task->recorded_by);
  strcat(out, "|");
  append_field(out, SEARCH_TEXT_SIZE, task->project_id, sizeof task->project_id);
  strcat(out, "|");
  append_field(out, SEARCH_TEXT_SIZE, task->assigned_to, sizeof task->assigned_to);
  strcat(out, "|");
  append_field(out, SEARCH_TEXT_SIZE, task->systems_affected, sizeof task->systems_affected);
  strcat(out, "|");
  append_field(out, SEARCH_TEXT_SIZE, number, sizeof number);
  strcat(out, "|");
  append_field(out, SEARCH_TEXT_SIZE, task->description, sizeof task->description);
  upper_ascii(out);
}

// A search string of digits only that reads as this task's number.
static bool names_number(const TaskRecord *task, const char *wanted) {
  if (!*wanted || strlen(wanted) > 10) return false;
  for (const char *p = wanted; *p; ++p)
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  return strtoul(wanted, nullptr, 10) == task->task_number;
}

int task_matches(const TaskRecord *task, const char *wanted) {
  char text[SEARCH_TEXT_SIZE];
  search_text(task, text);
  return strstr(text, wanted) != nullptr || names_number(task, wanted) ? 1 : 0;
}
