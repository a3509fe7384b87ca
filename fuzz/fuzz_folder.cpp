#include "fuzz_folder.h"

#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"

void set_text(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  size_t length = strlen(text);
  memcpy(field, text, length < size - 1 ? length : size - 1);
  field[size - 1] = '\0';
}

std::string fuzz_begin_folder(const char *name, const char *code) {
  std::string directory = fuzz_enter_data_directory();
  FUZZ_CHECK(create_task_folder_file(name, code) == 0);
  snprintf(folder_name, sizeof folder_name, "%s", name);
  FUZZ_CHECK(open_task_folder() == 0);
  return directory;
}

void fuzz_add_task(TaskRecord *task, bool keep) {
  int record = record_file_allocate(open_folder_file);
  FUZZ_CHECK(record > 0);
  current_record = record;
  task_link_all(task);
  ++folder_header.task_count;
  if (!keep) {
    read_task(record, task);
    task_unlink_all(task);
    FUZZ_CHECK(record_file_delete(open_folder_file, static_cast<uint16_t>(record)) == 1);
    --folder_header.task_count;
  }
}

std::vector<uint8_t> fuzz_end_folder(const std::string &directory, const char *name) {
  FUZZ_CHECK(close_task_folder() == 0);
  std::string file = std::string(name) + ".TSK";
  FolderCheck check;
  FUZZ_CHECK(check_folder_file(directory.c_str(), file.c_str(), &check) == CHECK_SOUND);
  std::vector<uint8_t> bytes = fuzz_read_file(directory, file.c_str());
  fuzz_leave_data_directory(directory);
  FUZZ_CHECK(!bytes.empty());
  return bytes;
}
