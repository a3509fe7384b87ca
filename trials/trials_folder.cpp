// trials_folder: makes and reads back task folders for the trial scripts,
// with the program's own folder functions.
//
//   trials_folder make DIR NAME COUNT   a new folder NAME.TSK in DIR holding
//                                       tasks 1..COUNT, 0.00 hours each
//   trials_folder dump DIR NAME         one line "number hours" per live task,
//                                       in record order (read only); bytes
//                                       of the hours other than printable
//                                       ASCII are shown as \xNN
//
// Exit status 0, 1 on a failure (said on standard error), 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tasks/task_folder.h"

namespace {

void set_field(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  size_t length = strlen(text);
  memcpy(field, text, length < size - 1 ? length : size - 1);
  field[size - 1] = '\0';
}

int make_folder(const char *directory, const char *name, long count) {
  if (task_folder_create(directory, name, "TRL") != 0) {
    fprintf(stderr, "trials_folder: cannot create %s.TSK\n", name);
    return 1;
  }
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, directory, name) != 0) {
    fprintf(stderr, "trials_folder: cannot open %s.TSK\n", name);
    return 1;
  }
  bool ok = true;
  for (long i = 1; ok && i <= count; ++i) {
    TaskRecord task;
    init_header_record(&task);
    char text[32];
    snprintf(text, sizeof text, "TRIAL%ld", i % 7);
    set_field(task.assigned_to, sizeof task.assigned_to, text);
    set_field(task.recorded_by, sizeof task.recorded_by, "TRIALS");
    set_field(task.priority, sizeof task.priority, i % 3 == 0 ? "1" : "2");
    set_field(task.description, sizeof task.description, "trial task");
    set_field(task.hours_budgeted, sizeof task.hours_budgeted, "  10.00");
    set_field(task.hours_worked, sizeof task.hours_worked, "   0.00");
    task.task_number = static_cast<uint32_t>(i);
    int record = record_file_allocate(folder.file);
    if (record <= 0) {
      ok = false;
      break;
    }
    folder.current_record = record;
    if (task_link_all(&folder, record, &task) != 0) ok = false;
    folder.header.task_count = static_cast<int16_t>(folder.header.task_count + 1);
  }
  if (task_folder_write_header(&folder) != 0) ok = false;
  if (task_folder_close(&folder) != 0) ok = false;
  if (!ok) fprintf(stderr, "trials_folder: writing %s.TSK failed\n", name);
  return ok ? 0 : 1;
}

int dump_folder(const char *directory, const char *name) {
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open_read_only(&folder, directory, name) != 0) {
    fprintf(stderr, "trials_folder: cannot open %s.TSK\n", name);
    return 1;
  }
  int result = 0;
  uint32_t slots = record_file_slot_count(folder.file);
  for (uint32_t record = 1; record < slots && record <= UINT16_MAX; ++record) {
    TaskRecord task;
    int flag = read_task(&folder, static_cast<int>(record), &task);
    if (flag == -1) {
      fprintf(stderr, "trials_folder: record %u cannot be read\n", record);
      result = 1;
      continue;
    }
    if (!(flag & RECORD_IN_USE)) continue;
    // Damaged hours may hold any byte: all but printable ASCII are shown
    // as \xNN, so that each task stays one line.
    std::string hours;
    for (size_t i = 0; i + 1 < sizeof task.hours_worked && task.hours_worked[i] != '\0'; ++i) {
      unsigned char c = static_cast<unsigned char>(task.hours_worked[i]);
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        hours += static_cast<char>(c);
        continue;
      }
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      hours += escaped;
    }
    uint32_t number = task.task_number;
    printf("%u %s\n", number, hours.c_str());
  }
  task_folder_close(&folder);
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "make") == 0) {
    char *end = nullptr;
    long count = strtol(argv[4], &end, 10);
    if (*end == '\0' && count >= 0 && count <= 30000) return make_folder(argv[2], argv[3], count);
  } else if (argc == 4 && strcmp(argv[1], "dump") == 0) {
    return dump_folder(argv[2], argv[3]);
  }
  fprintf(stderr, "usage: trials_folder make DIR NAME COUNT | trials_folder dump DIR NAME\n");
  return 2;
}
