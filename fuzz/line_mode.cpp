// Fuzz target: arbitrary input lines for the line-mode update shell, against
// a small sound folder FUZZ and a copy BAD whose records the same input bytes
// have damaged. Nothing may crash or hang, the shell must end with its folder
// closed, and what it does to a sound folder leaves it sound and its length
// unchanged (the shell only rewrites hours).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "fuzz_support.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"
#include "linemode/line_mode.h"
#include "tasks/task_folder.h"
#include "ui/messages.h"

namespace {

constexpr size_t MAX_INPUT_BYTES = 4096;

struct ShellTask {
  uint32_t number;
  const char *hours;  // as stored: 7 characters
  bool live;
};

// Hours the shell can add to, a blank field, one it cannot read, one near the
// limit; a task number held twice and one held only by a deleted record.
const ShellTask TASKS[] = {
    {1, "   1.50", true}, {2, "       ", true}, {3, "abc    ", true}, {4, "9999.50", true},
    {5, "   0.00", true}, {5, "   2.00", true}, {6, "   3.00", false}, {700000, "  12.25", true},
};

// The bytes of the folder every input starts from, made once by the
// program's own folder functions.
const std::vector<uint8_t> &template_folder() {
  static std::vector<uint8_t> bytes;
  if (!bytes.empty()) return bytes;
  FolderFixture fx;
  std::string directory = fuzz_begin_folder(&fx, "FUZZ", "FZA");
  for (const ShellTask &planned : TASKS) {
    TaskRecord task;
    init_header_record(&task);
    set_text(task.assigned_to, sizeof task.assigned_to, "SHELL");
    set_text(task.description, sizeof task.description, "line mode fuzz task");
    set_text(task.hours_worked, sizeof task.hours_worked, planned.hours);
    task.task_number = planned.number;
    fuzz_add_task(&fx, &task, planned.live);
  }
  bytes = fuzz_end_folder(&fx, directory, "FUZZ");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  const std::vector<uint8_t> &folder = template_folder();
  std::string directory = fuzz_make_data_directory();
  fuzz_write_file(directory, "FUZZ.TSK", folder);
  // BAD: the same folder with the input XORed over its records.
  std::vector<uint8_t> bad = folder;
  size_t first = FOLDER_HEADER_SIZE + TASK_BODY_SIZE + 1;
  for (size_t i = 0; i < size && first + i < bad.size(); ++i) bad[first + i] ^= data[i];
  fuzz_write_file(directory, "BAD.TSK", bad);

  // fmemopen refuses an empty buffer: an empty input is an empty file.
  FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : fopen("/dev/null", "r");
  FUZZ_CHECK(in != nullptr);
  char *output = nullptr;
  size_t output_size = 0;
  FILE *out = open_memstream(&output, &output_size);
  FUZZ_CHECK(out != nullptr);

  int result = run_line_mode(directory.c_str(), in, out);
  fclose(in);
  fclose(out);
  // 1 says a command failed, which arbitrary input mostly does; the folder's
  // final write-back must hold all the same.
  bool closed_whole = strstr(output, DISK_WRITE_ERROR) == nullptr;
  free(output);
  FUZZ_CHECK(result == 0 || result == 1);
  FUZZ_CHECK(closed_whole);

  FolderCheck check;
  FUZZ_CHECK(check_folder_file(directory.c_str(), "FUZZ.TSK", &check) == CHECK_SOUND);
  FUZZ_CHECK(fuzz_file_size(directory, "FUZZ.TSK") == static_cast<long>(folder.size()));
  FUZZ_CHECK(fuzz_file_size(directory, "BAD.TSK") == static_cast<long>(bad.size()));

  fuzz_remove_data_directory(directory);
  return 0;
}
