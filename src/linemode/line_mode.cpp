// The line-mode shell keeps its own handle on the folder it opened, apart
// from the full-screen program's open folder. Its answers stay true after a
// failed write: the folder's cache is then dropped and read again from the
// file (a record file whose write failed refuses further writes until then),
// the task is checked on disk, and a record that cannot be read is said to
// be unreadable, never "not found".
#include "linemode/line_mode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/stream_input.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "tasks/task_folder.h"
#include "ui/messages.h"

constexpr int FOLDER_NAME_LIMIT = 8;

struct LineShell {
  FILE *in;
  FILE *out;
  const char *directory;  // the data directory: FOLDER and DIR work on its folders
  // The open folder: one of the two slots, so that FOLDER can open the next
  // folder before it lets go of this one. folder->file is null while none is
  // open.
  TaskFolder slots[2];
  TaskFolder *folder;
  char prompt_name[FOLDER_NAME_LIMIT + 1];  // CP437
  // Task number -> record number of the first live record (in record-number
  // order) that holds it; built when a folder opens. The shell changes no
  // task number and adds or removes no record, so the map stays true while
  // the folder is open.
  std::unordered_map<uint32_t, int> task_records;
  bool map_complete;  // every record could be read when the map was built
  bool unsynced;      // written back since the last sync
  bool failed;        // some command failed: the shell ends with status 1
};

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
constexpr int HOURS_WIDTH = 7;
constexpr int DIR_RULE_WIDTH = 20;
// A program character is at most four bytes of UTF-8 (an unmappable one
// becomes a single '?'), so a line over this many bytes is too long for sure.
constexpr size_t RAW_LINE_LIMIT = 4 * LINE_MODE_LINE_LIMIT + 1;

void print_help(LineShell *shell) {
  for (const char *line : HELP_LINES) fprintf(shell->out, "%s\n", line);
}

// Prints `text` in the "\n%s\n" form followed by the help text.
void print_with_help(LineShell *shell, const char *text) {
  fprintf(shell->out, "\n%s\n", text);
  print_help(shell);
}

// A command that failed: its answer, and the exit status it leaves.
void refuse(LineShell *shell, const char *text) {
  fputs(text, shell->out);
  shell->failed = true;
}

void refuse_with_help(LineShell *shell, const char *text) {
  print_with_help(shell, text);
  shell->failed = true;
}

std::string shown(const char *cp437) { return cp437_to_utf8(cp437); }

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
// from the set that folder names may use, so no path can be formed. CP437
// characters above ASCII (which never become a separator or a dot on disk)
// are taken too: a folder copied in under such a name is listed by DIR and
// must open.
int is_folder_name(const char *name) {
  size_t length = strlen(name);
  if (length < 1 || length > FOLDER_NAME_LIMIT) return 0;
  for (const char *p = name; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80 && !is_name_character(c)) return 0;
  }
  return 1;
}

// Walks the record slots from record 1, remembering the first live record of
// each task number. A record that cannot be read leaves the map incomplete,
// so that a task missing from it is not taken for one the folder lacks.
void build_task_map(LineShell *shell) {
  shell->task_records.clear();
  shell->map_complete = true;
  uint32_t slots = record_file_slot_count(shell->folder->file);
  TaskRecord task;
  for (uint32_t record = 1; record < slots && record <= UINT16_MAX; record++) {
    int flag = read_task(shell->folder, static_cast<int>(record), &task);
    if (flag == -1) {
      shell->map_complete = false;
      continue;
    }
    if (!(flag & RECORD_IN_USE)) continue;
    uint32_t number = task.task_number;  // a copy: the packed field may be unaligned
    shell->task_records.emplace(number, static_cast<int>(record));
  }
}

// Closes the shell's folder, if any. 0, or -1 when its write-back failed.
int close_shell_folder(LineShell *shell) {
  shell->task_records.clear();
  shell->unsynced = false;
  if (!shell->folder->file) return 0;
  int result = task_folder_close(shell->folder);
  if (result != 0) {
    fprintf(shell->out, "%s\n", DISK_WRITE_ERROR);
    shell->failed = true;
  }
  return result;
}

// Drops what the folder's cache holds and takes the file's contents again,
// after a write or sync that failed. 0, or -1 when the file can no longer be
// read (the folder is then closed).
int reload_shell_folder(LineShell *shell) {
  shell->unsynced = false;
  if (record_file_reload(shell->folder->file) != 0) {
    task_folder_close(shell->folder);  // its failure is already being reported
    shell->task_records.clear();
    shell->prompt_name[0] = '\0';
    fprintf(shell->out, "Folder %s Could Not Be Read Again - No Task Folder Opened\n",
            shown(shell->folder->name).c_str());
    shell->failed = true;
    return -1;
  }
  build_task_map(shell);
  return 0;
}

// Syncs what was written back, unless more input is already waiting: a
// batch syncs once it runs dry or ends, a user before every answer.
// 0, or -1 when the sync failed.
int sync_when_idle(LineShell *shell) {
  if (!shell->folder->file || !shell->unsynced || stream_input_waiting(shell->in)) return 0;
  if (task_folder_flush(shell->folder) != 0) return -1;
  shell->unsynced = false;
  return 0;
}

// FOLDER: a folder that does not open leaves the open one open, so that a
// mistyped name in a batch does not turn the updates after it into "No Task
// Folder Opened". The named folder is opened in the spare slot first; only
// the open folder itself is closed before it is opened again (its lock would
// refuse a second open).
void folder_command(LineShell *shell, const char *name) {
  if (!is_folder_name(name)) {
    refuse_with_help(shell, "Could Not Open Folder");
    return;
  }
  if (shell->folder->file && strcmp(shell->folder->name, name) == 0) {
    close_shell_folder(shell);
    shell->prompt_name[0] = '\0';
  }
  TaskFolder *next = shell->folder == &shell->slots[0] ? &shell->slots[1] : &shell->slots[0];
  if (task_folder_open(next, shell->directory, name) != 0) {
    int failure = next->open_failure;
    if (failure == OPEN_FAILED_HELD || failure == OPEN_FAILED_LINK) {
      std::string text = "Folder " + shown(name) +
                         (failure == OPEN_FAILED_HELD ? " Is In Use By Another Copy" : " Is A Symbolic Link - Refused");
      refuse_with_help(shell, text.c_str());
    } else {
      refuse_with_help(shell, "Could Not Open Folder");
    }
    return;
  }
  close_shell_folder(shell);
  shell->folder = next;
  build_task_map(shell);
  copy_bounded(shell->prompt_name, name, sizeof shell->prompt_name);
}

// TOTAL: the text after the command word, split at blanks and "+".
void total_command(LineShell *shell, const char *rest) {
  double sum = 0.0;
  std::string word;
  for (const char *p = rest;; p++) {
    if (*p == ' ' || *p == '+' || *p == '\0') {
      if (!word.empty()) {
        double value;
        if (!read_number(word.c_str(), &value)) {
          refuse(shell, "Non-Numeric Data Error\n\n");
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
  fprintf(shell->out, "Total is %6.2lf\n", sum);
}

void dir_command(LineShell *shell) {
  std::vector<std::string> names = find_files(shell->directory, "*.TSK");
  if (names.empty()) {
    fputs("\n(No Folders)\n\n", shell->out);
    return;
  }
  fputs("\nList of Task Folders\n", shell->out);
  fprintf(shell->out, "%s\n", cp437_to_utf8(std::string(DIR_RULE_WIDTH, '\xC4')).c_str());
  for (const std::string &name : names)
    fprintf(shell->out, "  %s\n", cp437_to_utf8(name.substr(0, name.find('.'))).c_str());
  fputs("\n", shell->out);
}

// SET, ADD and SUB: exactly three words and an open folder.
void hours_command(LineShell *shell, const char *command, int words, const char *line) {
  if (words != 3) {
    refuse_with_help(shell, "Unrecognized Command\n\n");
    return;
  }
  if (!shell->folder->file) {
    refuse(shell, "\nNo Task Folder Opened\n\n");
    return;
  }
  std::string number = nth_word(line, 2);
  std::string value = nth_word(line, 3);
  if (strcmp(command, "ADD") == 0) value = "+" + value;
  else if (strcmp(command, "SUB") == 0) value = "-" + value;
  update_hours(shell, number.c_str(), value.c_str());
}

enum LineResult { LINE_READ, LINE_TOO_LONG, LINE_WITH_NUL, LINE_END };

// Reads one line into `line` as program characters, without its line break;
// a carriage return before the break is dropped. A line that is too long or
// holds a NUL byte is read to its end and refused whole: a NUL would cut the
// line short and leave a different command ("SET 5001 1" of "SET 5001 1\0" "2").
LineResult read_line(FILE *in, std::string *line) {
  std::string raw;
  int c = 0;
  bool too_long = false, nul = false;
  while ((c = getc(in)) != EOF && c != '\n') {
    if (c == '\0') nul = true;
    if (raw.size() < RAW_LINE_LIMIT + 1) raw += static_cast<char>(c);
    else too_long = true;
  }
  if (c == EOF && raw.empty() && !too_long) return LINE_END;
  if (!too_long && !raw.empty() && raw.back() == '\r') raw.pop_back();
  if (too_long || raw.size() > RAW_LINE_LIMIT) return LINE_TOO_LONG;
  utf8_to_cp437(raw, *line);  // a character CP437 lacks becomes '?'
  if (line->size() > static_cast<size_t>(LINE_MODE_LINE_LIMIT)) return LINE_TOO_LONG;
  return nul ? LINE_WITH_NUL : LINE_READ;
}

// After a failed write of `record`: takes the file's contents back and
// looks at what the file holds. True when the file holds `original` (the
// update is not in the file), putting it back where part of the update got
// through.
bool undo_failed_update(LineShell *shell, int record, const TaskRecord *original) {
  if (reload_shell_folder(shell) != 0) return false;
  TaskRecord stored;
  if (read_task(shell->folder, record, &stored) == -1) return false;
  if (memcmp(&stored, original, sizeof stored) == 0) return true;
  if (write_task(shell->folder, record, original) == -1 || task_folder_flush(shell->folder) != 0) {
    reload_shell_folder(shell);
    return false;
  }
  return true;
}

// Record number of the first live task numbered `number`, 0 when the folder
// has none, -1 when some record could not be read (so it cannot be known).
int find_task_record(LineShell *shell, uint32_t number) {
  auto found = shell->task_records.find(number);
  if (found == shell->task_records.end() && !shell->map_complete) {
    build_task_map(shell);  // a read that failed once may work now
    found = shell->task_records.find(number);
  }
  if (found != shell->task_records.end()) return found->second;
  return shell->map_complete ? 0 : -1;
}

const char UPDATE_PERFORMED[] = "Update Performed\n";
const char INVALID_HOURS[] = "Invalid Hours Value - Task Unchanged\n";

// The update itself; its answer, UPDATE_PERFORMED when it holds.
const char *change_hours(LineShell *shell, const char *task_number_text, const char *value_text) {
  uint32_t number;
  if (!read_task_number(task_number_text, &number)) return "Invalid Task Number\n";
  int record = find_task_record(shell, number);
  TaskRecord task;
  int flag = record > 0 ? read_task(shell->folder, record, &task) : 0;
  if (record < 0 || flag == -1) return "Disk Read Error - Task Unchanged\n";
  if (record == 0 || !(flag & RECORD_IN_USE) || task.task_number != number) return "Task Not Found\n";

  char sign = value_text[0];
  const char *amount_text = (sign == '+' || sign == '-') ? value_text + 1 : value_text;
  double amount, old_hours;
  if (!read_number(amount_text, &amount)) return INVALID_HOURS;
  if (!read_stored_hours(&task, &old_hours)) return "Stored Hours Not Numeric - Task Unchanged\n";
  double hours = sign == '+' ? old_hours + amount : sign == '-' ? old_hours - amount : amount;
  if (hours > -0.005 && hours < 0.005) hours = 0.0;  // never "-0.00"
  // No form takes hours worked below zero, so no update may store them.
  if (hours < 0.0) return INVALID_HOURS;
  char text[64];
  int length = snprintf(text, sizeof text, "%7.2lf", hours);
  if (length < 0 || length > HOURS_WIDTH) return "Hours Out Of Range - Task Unchanged\n";

  TaskRecord original = task;
  memcpy(task.hours_worked, text, HOURS_WIDTH);
  task.hours_worked[HOURS_WIDTH] = '\0';
  bool saved = write_task(shell->folder, record, &task) != -1 && record_file_write_back(shell->folder->file) == 0;
  if (saved) {
    shell->unsynced = true;
    saved = sync_when_idle(shell) == 0;
  }
  if (!saved) {
    if (undo_failed_update(shell, record, &original)) return "Disk Write Error - Update Not Saved\n";
    return "Disk Write Error - Task May Be Partly Updated\n";
  }
  return UPDATE_PERFORMED;
}

}  // namespace

void update_hours(LineShell *shell, const char *task_number_text, const char *value_text) {
  const char *answer = change_hours(shell, task_number_text, value_text);
  if (answer == UPDATE_PERFORMED) fputs(answer, shell->out);
  else refuse(shell, answer);
}

namespace {

// One line, upper-cased and split, acted on as the command table says.
void run_command(LineShell *shell, std::string &line, char *command) {
  upper_ascii(line);
  copy_bounded(command, line.c_str(), LINE_MODE_COMMAND_LIMIT + 1);
  if (char *blank = strchr(command, ' ')) *blank = '\0';
  const char *text = line.c_str();
  int words = word_count(text);

  if (strcmp(command, "FOLDER") == 0) {
    if (words != 2) refuse_with_help(shell, "Unrecognized Command\n\n");
    else folder_command(shell, std::string(nth_word(text, 2)).c_str());
  } else if (strcmp(command, "SET") == 0 || strcmp(command, "ADD") == 0 || strcmp(command, "SUB") == 0) {
    hours_command(shell, command, words, text);
  } else if (strcmp(command, "TOTAL") == 0) {
    total_command(shell, text + strlen(command));
  } else if (strcmp(command, "DIR") == 0) {
    dir_command(shell);
  } else if (strcmp(command, "HELP") == 0) {
    print_with_help(shell, "");
  } else if (strcmp(command, "QUIT") != 0) {
    refuse_with_help(shell, "Unrecognized Command\n\n");
  }
}

}  // namespace

int run_line_mode(const char *directory, FILE *in, FILE *out) {
  LineShell shell{};
  shell.directory = directory;
  shell.in = in;
  shell.out = out;
  task_folder_init(&shell.slots[0]);
  task_folder_init(&shell.slots[1]);
  shell.folder = &shell.slots[0];
  print_with_help(&shell, "");

  std::string line;
  char command[LINE_MODE_COMMAND_LIMIT + 1] = "";
  while (strcmp(command, "QUIT") != 0) {
    // Updates a batch wrote back unsynced are synced before the shell waits.
    if (sync_when_idle(&shell) != 0) {
      refuse(&shell, "Disk Write Error - Updates Since The Last Sync May Be Lost\n");
      reload_shell_folder(&shell);
    }
    fprintf(out, "%s-> ", shown(shell.prompt_name).c_str());
    fflush(out);
    LineResult got = read_line(in, &line);
    if (got == LINE_END) {
      fputs("\n", out);  // leave the terminal on a fresh line
      break;
    }
    if (got == LINE_TOO_LONG) {
      fprintf(out, "Line Too Long - Ignored (%d Characters At Most)\n", LINE_MODE_LINE_LIMIT);
      shell.failed = true;
      continue;
    }
    if (got == LINE_WITH_NUL) {
      refuse(&shell, "Line Holds A NUL Character - Ignored\n");
      continue;
    }
    run_command(&shell, line, command);
  }
  close_shell_folder(&shell);
  int result = shell.failed ? 1 : 0;
  fflush(out);
  return result;
}
