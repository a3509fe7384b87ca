// Rules of the task record's text fields that the form and the browser
// share: the checks of dates and hours, the stored form of hours, and the
// text a search looks in.
#pragma once
#include "tasks/task_folder.h"

constexpr int HOURS_WIDTH = 7;  // "%7.2f" in a field of 7 characters + NUL
constexpr double HOURS_LIMIT = 10000.0;  // the first value that no longer fits

// A date field value (six characters): digits or blanks; without a blank it
// must be a valid date. 1 valid, 0 invalid.
int date_value_valid(const char *value);
// An hours value (seven characters): its first word holds only digits and at
// most one ".", and reads below HOURS_LIMIT; empty is valid. 1 or 0.
int hours_value_valid(const char *value);
// Rewrites a valid hours value right-aligned with two decimals; a valid value
// that reads as no number becomes "   0.00". An invalid value is left as it
// is, so that its check refuses it where the user can see it.
void format_hours(char *value);
// The upper-case text a search looks in: recorded by, project, assigned to,
// systems field, the number with at least seven digits and the description,
// separated by "|". The buffer holds SEARCH_TEXT_SIZE bytes.
constexpr int SEARCH_TEXT_SIZE = 160;
void search_text(const TaskRecord *task, char *out);
// 1 when `wanted` (upper case, trimmed) occurs in the task's search text, or
// names its number in any count of leading zeros (the list shows ten digits).
int task_matches(const TaskRecord *task, const char *wanted);
