#include "tasks/screens/line_mode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "tasks/task_folder.h"

namespace {

// The help text: eleven fixed lines, printed at start, for HELP and after a
// command that is not understood.
const char *const HELP_LINES[11] = {
    "Commands (upper or lower case; words separated by blanks):",
    "  FOLDER name      open the task folder NAME; its name becomes the prompt",
    "  SET task hours   Hrs. Worked = hours (+hours adds, -hours subtracts)",
    "  ADD task hours   add hours to Hrs. Worked of the task",
    "  SUB task hours   subtract hours from Hrs. Worked of the task",
    "  TOTAL n n+n ...  add up numbers separated by blanks or \"+\"",
    "  DIR              list the task folders of the data directory",
    "  HELP             show this text",
    "  QUIT             close the folder and end",
    "A task is named by its task number; leading zeros may be left out.",
    "Each update is saved in the folder file before \"Update Performed\" is shown.",
};

// nth_word hands back at most 79 characters; a word that long may have been
// cut, so it never counts as a number.
constexpr size_t WORD_LIMIT = 79;
constexpr int FOLDER_NAME_LIMIT = 8;
constexpr int HOURS_WIDTH = 7;
constexpr int DIR_RULE_WIDTH = 20;

FILE *shell_out = stdout;
char prompt_name[FOLDER_NAME_LIMIT + 1];

// Task number -> record number of the first live record (in record-number
// order) that holds it; built when a folder opens. The shell changes no task
// number and adds or removes no record, so the map stays true while the
// folder is open.
std::unordered_map<uint32_t, int> task_records;

void print_help() {
  for (const char *line : HELP_LINES) fprintf(shell_out, "%s\n", line);
}

// Prints `text` in the "\n%s\n" form followed by the help text.
void print_with_help(const char *text) {
  fprintf(shell_out, "\n%s\n", text);
  print_help();
}

// A decimal number: an optional sign, digits with at most one point, at least
// one digit, nothing else.
int read_number(const char *text, double *value) {
  const char *p = text;
  if (*p == '+' || *p == '-') p++;
  int digits = 0, points = 0;
  for (; *p; p++) {
    if (*p >= '0' && *p <= '9') digits++;
    else if (*p == '.' && points == 0) points++;
    else return 0;
  }
  if (digits == 0 || strlen(text) >= WORD_LIMIT) return 0;
  *value = strtod(text, nullptr);
  return 1;
}

// An unsigned 32-bit decimal number: digits only.
int read_task_number(const char *text, uint32_t *number) {
  if (*text == '\0' || strlen(text) >= WORD_LIMIT) return 0;
  uint64_t value = 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > UINT32_MAX) return 0;
  }
  *number = static_cast<uint32_t>(value);
  return 1;
}

// The stored hours_worked as a number; an all-blank field is no hours yet.
int read_stored_hours(const TaskRecord *task, double *value) {
  char text[sizeof task->hours_worked];
  size_t length = strnlen(task->hours_worked, HOURS_WIDTH);
  memcpy(text, task->hours_worked, length);
  text[length] = '\0';
  trim_right(text);
  const char *start = text;
  while (*start == ' ') start++;
  if (*start == '\0') {
    *value = 0.0;
    return 1;
  }
  return read_number(start, value);
}

// Folder names on the command line become file names: 1 to 8 characters
// from the set that folder names may use, so no path can be formed.
int is_folder_name(const char *name) {
  size_t length = strlen(name);
  if (length < 1 || length > FOLDER_NAME_LIMIT) return 0;
  for (const char *p = name; *p; p++) {
    char c = *p;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && !strchr("-_~!@#$", c)) return 0;
  }
  return 1;
}

// Walks the live records from record 1 up to the first read that fails (the
// end of the file), remembering the first record of each task number.
void build_task_map() {
  task_records.clear();
  TaskRecord task;
  for (int record = 1; record <= UINT16_MAX; record++) {
    int flag = read_task(record, &task);
    if (flag == -1) break;
    if (!(flag & RECORD_IN_USE)) continue;
    uint32_t number = task.task_number;  // a copy: the packed field may be unaligned
    task_records.emplace(number, record);
  }
}

// Closes the shell's folder, if any. 0, or -1 when its write-back failed.
int close_shell_folder() {
  task_records.clear();
  if (!open_folder_file) return 0;
  int result = record_file_close(open_folder_file);
  open_folder_file = nullptr;
  if (result != 0) fputs("Disk Write Error - Changes Not Saved\n", shell_out);
  return result;
}

int open_shell_folder(const char *name) {
  if (!is_folder_name(name)) return -1;
  copy_bounded(folder_name, name, sizeof folder_name);
  open_folder_file = record_file_open(data_directory, folder_name, FOLDER_EXTENSION, TASK_BODY_SIZE,
                                      FOLDER_HEADER_SIZE, &folder_header, TASK_RECORDS_PER_PAGE,
                                      TASK_CACHE_PAGES);
  if (!open_folder_file) return -1;
  build_task_map();
  return 0;
}

void folder_command(const char *name) {
  close_shell_folder();
  if (open_shell_folder(name) != 0) {
    prompt_name[0] = '\0';
    print_with_help("Could Not Open Folder");
    return;
  }
  copy_bounded(prompt_name, name, sizeof prompt_name);
}

// TOTAL: the text after the command word, split at blanks and "+".
void total_command(const char *rest) {
  double sum = 0.0;
  std::string word;
  for (const char *p = rest;; p++) {
    if (*p == ' ' || *p == '+' || *p == '\0') {
      if (!word.empty()) {
        double value;
        if (!read_number(word.c_str(), &value)) {
          fputs("Non-Numeric Data Error\n\n", shell_out);
          return;
        }
        sum += value;
        word.clear();
      }
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  fprintf(shell_out, "Total is %6.2lf\n", sum);
}

void dir_command() {
  std::vector<std::string> names = find_files(data_directory, "*.TSK");
  if (names.empty()) {
    fputs("\n(No Folders)\n\n", shell_out);
    return;
  }
  fputs("\nList of Task Folders\n", shell_out);
  fprintf(shell_out, "%s\n", cp437_to_utf8(std::string(DIR_RULE_WIDTH, '\xC4')).c_str());
  for (const std::string &name : names)
    fprintf(shell_out, "  %s\n", cp437_to_utf8(name.substr(0, name.find('.'))).c_str());
  fputs("\n", shell_out);
}

// SET, ADD and SUB: exactly three words and an open folder.
void hours_command(const char *command, int words, const char *line) {
  if (words != 3) {
    print_with_help("Unrecognized Command\n\n");
    return;
  }
  if (!open_folder_file) {
    fputs("\nNo Task Folder Opened\n\n", shell_out);
    return;
  }
  std::string number = nth_word(line, 2);
  std::string value = nth_word(line, 3);
  if (strcmp(command, "ADD") == 0) value = "+" + value;
  else if (strcmp(command, "SUB") == 0) value = "-" + value;
  update_hours(number.c_str(), value.c_str());
}

enum LineResult { LINE_READ, LINE_TOO_LONG, LINE_END };

// Reads one line into `line` (LINE_MODE_LINE_LIMIT + 1 bytes) without its
// line break; a carriage return before the break is dropped. A longer line is
// read to its end and refused whole.
LineResult read_line(FILE *in, char *line) {
  int length = 0, c = 0;
  bool too_long = false;
  while ((c = getc(in)) != EOF && c != '\n') {
    if (length < LINE_MODE_LINE_LIMIT + 1) line[length++] = static_cast<char>(c);
    else too_long = true;
  }
  if (c == EOF && length == 0 && !too_long) return LINE_END;
  if (!too_long && length > 0 && line[length - 1] == '\r') length--;
  if (too_long || length > LINE_MODE_LINE_LIMIT) return LINE_TOO_LONG;
  line[length] = '\0';
  return LINE_READ;
}

}  // namespace

void update_hours(const char *task_number_text, const char *value_text) {
  uint32_t number;
  if (!read_task_number(task_number_text, &number)) {
    fputs("Invalid Task Number\n", shell_out);
    return;
  }
  auto found = task_records.find(number);
  TaskRecord task;
  if (found == task_records.end() || read_task(found->second, &task) == -1 ||
      task.task_number != number) {
    fputs("Task Not Found\n", shell_out);
    return;
  }
  int record = found->second;

  char sign = value_text[0];
  const char *amount_text = (sign == '+' || sign == '-') ? value_text + 1 : value_text;
  double amount, old_hours;
  if (!read_number(amount_text, &amount)) {
    fputs("Invalid Hours Value - Task Unchanged\n", shell_out);
    return;
  }
  if (!read_stored_hours(&task, &old_hours)) {
    fputs("Stored Hours Not Numeric - Task Unchanged\n", shell_out);
    return;
  }
  double hours = sign == '+' ? old_hours + amount : sign == '-' ? old_hours - amount : amount;
  if (hours > -0.005 && hours < 0.005) hours = 0.0;  // never "-0.00"
  char text[64];
  int length = snprintf(text, sizeof text, "%7.2lf", hours);
  if (length < 0 || length > HOURS_WIDTH) {
    fputs("Hours Out Of Range - Task Unchanged\n", shell_out);
    return;
  }

  memcpy(task.hours_worked, text, HOURS_WIDTH);
  task.hours_worked[HOURS_WIDTH] = '\0';
  if (write_task(record, &task) == -1 || record_file_write_back(open_folder_file) != 0) {
    // Take the file's contents back so that the file and the answer agree.
    record_file_reload(open_folder_file);
    fputs("Disk Write Error - Update Not Saved\n", shell_out);
    return;
  }
  fputs("Update Performed\n", shell_out);
}

int run_line_mode(FILE *in, FILE *out) {
  shell_out = out;
  prompt_name[0] = '\0';
  open_folder_file = nullptr;
  task_records.clear();
  print_with_help("");

  char line[LINE_MODE_LINE_LIMIT + 2];
  char command[LINE_MODE_COMMAND_LIMIT + 1] = "";
  while (strcmp(command, "QUIT") != 0) {
    fprintf(out, "%s-> ", prompt_name);
    fflush(out);
    LineResult got = read_line(in, line);
    if (got == LINE_END) {
      fputs("\n", out);  // leave the terminal on a fresh line
      break;
    }
    if (got == LINE_TOO_LONG) {
      fprintf(out, "Line Too Long - Ignored (%d Characters At Most)\n", LINE_MODE_LINE_LIMIT);
      continue;
    }
    upper_ascii(line);
    copy_bounded(command, line, sizeof command);
    if (char *blank = strchr(command, ' ')) *blank = '\0';
    int words = word_count(line);

    if (strcmp(command, "FOLDER") == 0) {
      if (words != 2) print_with_help("Unrecognized Command\n\n");
      else folder_command(std::string(nth_word(line, 2)).c_str());
    } else if (strcmp(command, "SET") == 0 || strcmp(command, "ADD") == 0 ||
               strcmp(command, "SUB") == 0) {
      hours_command(command, words, line);
    } else if (strcmp(command, "TOTAL") == 0) {
      total_command(line + strlen(command));
    } else if (strcmp(command, "DIR") == 0) {
      dir_command();
    } else if (strcmp(command, "HELP") == 0) {
      print_with_help("");
    } else if (strcmp(command, "QUIT") != 0) {
      print_with_help("Unrecognized Command\n\n");
    }
  }
  int result = close_shell_folder() == 0 ? 0 : 1;
  fflush(out);
  shell_out = stdout;
  return result;
}
