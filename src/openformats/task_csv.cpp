// The CSV writer. Dates are written as YYYY-MM-DD (a spreadsheet reads them
// as dates), hours as their text without the padding, flags as Y or blank.
#include "openformats/task_csv.h"

#include <cstdio>

#include "openformats/task_text.h"
#include "tasks/task_state.h"

// Builds the export as one string in memory. tasks_to_csv fills an array of cell texts for the
// header and then for each task, and append_row joins each array into a line, passing every cell
// through csv_field. Only its position in the array ties a value to its column title.
std::string csv_field(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the text is written twice: 5" disk becomes "5"" disk".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// The length of this table sets the column count. A title added without a value in tasks_to_csv
// still compiles and leaves the last cell empty, so change both together.
static const char *const CSV_COLUMNS[] = {
    "Task Number", "Tagged",       "New",          "Exported",       "Recorded By",  "Date Reported",
    "Project",     "Priority",     "Assigned To",  "Systems Affected", "Description", "Hours Budgeted",
    "Hours Worked", "Deadline",    "Date Completed", "Start Date",   "Status",       "Memo",
};

// The status is worked out against the caller's day, not the clock, so all rows agree; an
// all-blank status gives an empty cell.
static std::string status_word(const TaskRecord *task, const char *today) {
  std::string text = task_status_text(task_state(task, today));
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

static void append_row(std::string &out, const std::string *fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Empty fields keep their commas, so later cells stay in their columns.
    if (i) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
}

std::string tasks_to_csv(const ExportSet &set) {
  constexpr size_t COLUMNS = sizeof CSV_COLUMNS / sizeof CSV_COLUMNS[0];
  std::string out;
  out.reserve(set.tasks.size() * 160 + 256);
  std::string row[COLUMNS];
  for (size_t i = 0; i < COLUMNS; ++i) row[i] = CSV_COLUMNS[i];
  append_row(out, row, COLUMNS);
  for (const OutsideTask &entry : set.tasks) {
    const TaskRecord &t = entry.task;
    char number[16];
    // Zero-padded to ten digits, enough for any 32-bit number: 42 becomes 0000000042.
    snprintf(number, sizeof number, "%010u", t.task_number);
    std::string fields[COLUMNS] = {
        number,
        t.flags & TASK_TAGGED ? "Y" : "",
        t.flags & TASK_NEW ? "Y" : "",
        t.flags & TASK_EXPORTED ? "Y" : "",
        field_text(t.recorded_by, 12),
        iso_date(t.date_reported),
        field_text(t.project_id, 7),
        field_text(t.priority, 1),
        field_text(t.assigned_to, 12),
        field_text(t.systems_affected, 16),
        field_text(t.description, 49),
        hours_text(t.hours_budgeted),
        hours_text(t.hours_worked),
        iso_date(t.deadline),
        iso_date(t.date_completed),
        iso_date(t.start_date),
        status_word(&t, set.today),
        t.memo_mark == '+' ? "+" : "",
    };
    append_row(out, fields, COLUMNS);
  }
  return out;
}
