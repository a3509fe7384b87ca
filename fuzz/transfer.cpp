// Fuzz target: a transfer file made of arbitrary bytes, imported as NAME.EXP
// into a small sound folder and then taken in as its NAME.CPY. Nothing may
// crash, hang or write outside a buffer, the folder must stay open and sound
// with its count right on disk, every arrival must be tagged and new, and a
// taken-in NAME.CPY must be gone afterwards (its damaged rest kept aside).
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "fuzz_folder.h"
#include "fuzz_support.h"
#include "store/file_names.h"
#include "tasks/folder_check.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_file.h"
#include "tasks/transfer_tagged.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

constexpr size_t MAX_INPUT_BYTES = 1 << 16;

// The folder every input goes into: a few tasks, one of them with the task
// number that the seeds' move entries carry.
const std::vector<uint8_t> &template_folder() {
  static std::vector<uint8_t> bytes;
  if (!bytes.empty()) return bytes;
  FolderFixture fx;
  std::string directory = fuzz_begin_folder(&fx, "FUZZ", "FZA");
  const uint32_t numbers[] = {1, 2, 3, 100};
  for (uint32_t number : numbers) {
    TaskRecord task;
    init_header_record(&task);
    set_text(task.description, sizeof task.description, "resident");
    set_text(task.priority, sizeof task.priority, number % 2 ? "1" : "2");
    task.task_number = number;
    fuzz_add_task(&fx, &task, true);
  }
  bytes = fuzz_end_folder(&fx, directory, "FUZZ");
  return bytes;
}

bool known_result(int result) {
  return result == TRANSFER_OK || result == TRANSFER_DAMAGED || result == TRANSFER_READ_FAILED ||
         result == TRANSFER_WRITE_FAILED || result == TRANSFER_NO_NUMBER;
}

// Closes the folder, checks it and opens it again; the live tasks.
int check_sound(TaskFolder *folder, const std::string &directory) {
  FUZZ_CHECK(folder->file != nullptr);
  FUZZ_CHECK(task_folder_close(folder) == 0);
  FolderCheck check;
  FUZZ_CHECK(check_folder_file(directory.c_str(), "FUZZ.TSK", &check) == CHECK_SOUND);
  FUZZ_CHECK(check.task_count == check.live_tasks);
  FUZZ_CHECK(task_folder_open(folder, directory.c_str(), "FUZZ") == 0);
  return check.live_tasks;
}

// Every task beyond the residents arrived by a transfer: tagged and new.
void check_arrivals(TaskFolder *folder) {
  uint32_t slots = record_file_slot_count(folder->file);
  TaskRecord task;
  for (uint32_t n = 1; n < slots; ++n) {
    int flag = read_task(folder, static_cast<int>(n), &task);
    FUZZ_CHECK(flag >= 0);
    if (!(flag & RECORD_IN_USE) || strncmp(task.description, "resident", 8) == 0) continue;
    FUZZ_CHECK((task.flags & (TASK_TAGGED | TASK_NEW)) == (TASK_TAGGED | TASK_NEW));
    FUZZ_CHECK((task.flags & ~(TASK_TAGGED | TASK_NEW | TASK_EXPORTED)) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  const std::vector<uint8_t> &folder_bytes = template_folder();
  std::string directory = fuzz_make_data_directory();
  load_configuration(directory.c_str(), &config);
  fuzz_write_file(directory, "FUZZ.TSK", folder_bytes);
  fuzz_write_file(directory, "IN.EXP", data, size);
  fuzz_write_file(directory, "FUZZ.CPY", data, size);

  TaskFolder folder;
  task_folder_init(&folder);
  FUZZ_CHECK(task_folder_open(&folder, directory.c_str(), "FUZZ") == 0);
  TransferOutcome outcome;
  int result = read_transfer_file(&folder, directory.c_str(), "IN", EXPORT_EXTENSION, nullptr, &outcome);
  FUZZ_CHECK(known_result(result));
  FUZZ_CHECK(outcome.consumed <= static_cast<long>(size));
  int after_import = check_sound(&folder, directory);
  FUZZ_CHECK(after_import == 4 + outcome.tasks);
  check_arrivals(&folder);

  result = take_in_transfers(&folder, directory.c_str(), nullptr, nullptr, &outcome);
  FUZZ_CHECK(known_result(result));
  if (result == TRANSFER_OK || result == TRANSFER_DAMAGED) FUZZ_CHECK(fuzz_file_size(directory, "FUZZ.CPY") < 0);
  if (result == TRANSFER_DAMAGED)
    FUZZ_CHECK(fuzz_file_size(directory, "FUZZ.DMG") == static_cast<long>(size) - outcome.consumed);
  int live = check_sound(&folder, directory);
  FUZZ_CHECK(live == after_import + outcome.tasks);
  check_arrivals(&folder);

  // Every arrival (and no resident, none is tagged) goes out again.
  result = write_transfer_file(&folder, directory.c_str(), "OUT", EXPORT_EXTENSION, false, TRANSFER_COPY, nullptr,
                               &outcome);
  FUZZ_CHECK(result == TRANSFER_OK);
  FUZZ_CHECK(outcome.tasks == live - 4);
  FUZZ_CHECK(task_folder_close(&folder) == 0);
  fuzz_remove_data_directory(directory);
  return 0;
}
