/*
 * Builds a task folder in a throwaway directory, fills it and hands back the bytes of the closed
 * file. The fixture carries the open folder from begin through each added task to end, so the
 * calls must come in that order, with one folder name. A step that fails stops the run.
 */
#include "fuzz_folder.h"

#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"

// With size 8, "1.5" becomes those three characters, four blanks and a NUL; longer text is cut to
// seven characters. The size must be at least 1.
void set_text(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  size_t length = strlen(text);
  memcpy(field, text, length < size - 1 ? length : size - 1);
  field[size - 1] = '\0';
}

std::string fuzz_begin_folder(FolderFixture *fx, const char *name, const char *code) {
  std::string directory = fuzz_make_data_directory();
  FUZZ_CHECK(create_task_folder_file(directory.c_str(), name, code) == 0);
  fx->directory = directory;
  snprintf(fx->folder.name, sizeof fx->folder.name, "%s", name);
  FUZZ_CHECK(fx->open_task_folder() == 0);
  return directory;
}

void fuzz_add_task(FolderFixture *fx, TaskRecord *task, bool keep) {
  int record = record_file_allocate(fx->folder.file);
  FUZZ_CHECK(record > 0);
  // task_link_all is given no record number, so it is set here first.
  fx->folder.current_record = record;
  fx->task_link_all(task);
  ++fx->folder.header.task_count;
  if (!keep) {
    fx->read_task(record, task);
    fx->task_unlink_all(task);
    FUZZ_CHECK(record_file_delete(fx->folder.file, static_cast<uint16_t>(record)) == 1);
    --fx->folder.header.task_count;
  }
}

std::vector<uint8_t> fuzz_end_folder(FolderFixture *fx, const std::string &directory, const char *name) {
  FUZZ_CHECK(fx->close_task_folder() == 0);
  std::string file = std::string(name) + ".TSK";
  FolderCheck check;
  FUZZ_CHECK(check_folder_file(directory.c_str(), file.c_str(), &check) == CHECK_SOUND);
  std::vector<uint8_t> bytes = fuzz_read_file(directory, file.c_str());
  fuzz_remove_data_directory(directory);
  FUZZ_CHECK(!bytes.empty());
  return bytes;
}
