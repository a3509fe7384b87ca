// Fuzz target: a task folder file made of arbitrary bytes. It is checked,
// opened as the program's folder, every record read, every list walked, a
// task taken out of its lists and linked in again, one deleted, a new one
// added, then repaired and rebuilt both ways. Nothing may crash, hang or
// write outside a buffer, and the results must agree:
// - a folder whose length is whole pages is sound after its repair;
// - the sorting rebuild and the walking rebuild write the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "folder_fixture.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"
#include "tasks/reindex.h"
#include "tasks/task_folder.h"

namespace {

// Bigger folders only repeat what these pages show, and cost time.
constexpr size_t MAX_FOLDER_BYTES = FOLDER_HEADER_SIZE + 20 * (TASK_BODY_SIZE + 1) * TASK_RECORDS_PER_PAGE;
// The walking rebuild is quadratic; it is compared while the whole folder
// fits the cache.
constexpr uint32_t MAX_WALKED_SLOTS = TASK_RECORDS_PER_PAGE * TASK_CACHE_PAGES;

void select_folder(FolderFixture *fx, const char *name) { snprintf(fx->folder.name, sizeof fx->folder.name, "%s", name); }

// Follows list k from the header record as a browser would, never more
// steps than there are slots.
void walk_list(FolderFixture *fx, const TaskRecord &header, int k, uint32_t slots) {
  int link = header.next_link[k];
  TaskRecord task;
  for (uint32_t steps = 0; link > 0 && static_cast<uint32_t>(link) < slots && steps < slots; ++steps) {
    int flag = fx->read_task(link, &task);
    FUZZ_CHECK(flag >= 0);
    FUZZ_CHECK(fx->folder.current_record == link);
    const char *status = fx->task_status(&task, steps % 2);
    FUZZ_CHECK(strlen(status) == 7);
    FUZZ_CHECK(strlen(fx->status_marker(&task, 0)) == 3);
    FUZZ_CHECK(strlen(fx->task_memo_name(&task)) <= 8);
    link = task.next_link[k];
  }
}

// Reads every record and walks every list of the open folder, then edits
// it the way the task commands do.
void exercise_open_folder(FolderFixture *fx, const uint8_t *data, size_t size) {
  TaskRecord edit_task;
  uint32_t slots = record_file_slot_count(fx->folder.file);
  TaskRecord task;
  int first_live = -1;
  for (uint32_t n = 0; n < slots; ++n) {
    int flag = fx->read_task(static_cast<int>(n), &task);
    // Every slot of a whole page is readable.
    FUZZ_CHECK(flag >= 0 && flag <= 255);
    if (n > 0 && first_live < 0 && (flag & RECORD_IN_USE)) first_live = static_cast<int>(n);
  }
  FUZZ_CHECK(fx->read_task(static_cast<int>(slots), &task) == -1);
  FUZZ_CHECK(fx->read_task(-1, &task) == -1);
  if (slots == 0) return;

  TaskRecord header;
  FUZZ_CHECK(fx->read_task(0, &header) >= 0);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) walk_list(fx, header, k, slots);

  // Take a live task out of its lists and link it back in: the damaged
  // links of its neighbours are followed and rewritten.
  if (first_live > 0) {
    fx->read_task(first_live, &edit_task);
    fx->task_unlink_all(&edit_task);
    FUZZ_CHECK(fx->folder.current_record == first_live);
    fx->task_link_all(&edit_task);
    FUZZ_CHECK(fx->folder.current_record == first_live);
  }

  // Delete the last live task as the Delete command does.
  int last_live = -1;
  for (uint32_t n = slots; n-- > 1;) {
    int flag = fx->read_task(static_cast<int>(n), &task);
    if (flag >= 0 && (flag & RECORD_IN_USE)) {
      last_live = static_cast<int>(n);
      break;
    }
  }
  if (last_live > 0 && last_live != first_live) {
    fx->read_task(last_live, &edit_task);
    fx->task_unlink_all(&edit_task);
    FUZZ_CHECK(record_file_delete(fx->folder.file, static_cast<uint16_t>(last_live)) == 1);
    --fx->folder.header.task_count;
  }

  // Add a task whose fields come from the input.
  int record = record_file_allocate(fx->folder.file);
  if (record > 0 && record <= MAX_LINKED_RECORD) {
    init_header_record(&edit_task);
    size_t take = size < sizeof edit_task ? size : sizeof edit_task;
    memcpy(&edit_task, data, take);
    fx->folder.current_record = record;
    fx->task_link_all(&edit_task);
    FUZZ_CHECK(fx->folder.current_record == record);
    ++fx->folder.header.task_count;
  }
  slots = record_file_slot_count(fx->folder.file);
  FUZZ_CHECK(fx->read_task(0, &header) >= 0);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) walk_list(fx, header, k, slots);
}

// The folder's bytes after one of the two rebuilds. Empty when the folder
// could not be opened.
std::vector<uint8_t> rebuilt_bytes(FolderFixture *fx, const std::string &directory, const char *name, bool walking,
                                   int *count) {
  select_folder(fx, name);
  if (fx->open_task_folder() != 0) return {};
  *count = walking ? rebuild_folder_lists_walking(&fx->folder) : rebuild_folder_lists(&fx->folder);
  FUZZ_CHECK(fx->close_task_folder() == 0);
  return fuzz_read_file(directory, (std::string(name) + ".TSK").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_FOLDER_BYTES) return 0;
  std::string directory = fuzz_make_data_directory();
  FolderFixture fixture;
  fixture.directory = directory;
  FolderFixture *fx = &fixture;
  clock_use_virtual(true);  // today decides which tasks are late
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  fuzz_write_file(directory, "FUZZ.TSK", data, size);

  FolderCheck check;
  CheckOutcome outcome = check_folder_file(directory.c_str(), "FUZZ.TSK", &check);
  FUZZ_CHECK(outcome == CHECK_SOUND || outcome == CHECK_DAMAGED);
  FUZZ_CHECK(memchr(check.message, '\0', sizeof check.message) != nullptr);
  FUZZ_CHECK((outcome == CHECK_SOUND) == (check.message[0] == '\0'));
  bool whole_pages = !check.length_fault;

  // Opened the way the program opens its folder at start-up.
  if (fx->open_default_folder("fuzz") == 0) {
    FUZZ_CHECK(strcmp(fx->folder.name, "FUZZ") == 0);
    FUZZ_CHECK(size >= static_cast<size_t>(FOLDER_HEADER_SIZE));
    exercise_open_folder(fx, data, size);
    FUZZ_CHECK(fx->close_task_folder() == 0);
  } else {
    // Only a folder without a header record in use may be refused: one
    // shorter than its header or its first page, or with record 0 free.
    constexpr size_t FIRST_PAGE_END = FOLDER_HEADER_SIZE + (TASK_BODY_SIZE + 1) * TASK_RECORDS_PER_PAGE;
    FUZZ_CHECK(size < FIRST_PAGE_END || !(data[FOLDER_HEADER_SIZE] & RECORD_IN_USE));
  }
  FUZZ_CHECK(fx->folder.file == nullptr);

  // The repair of the damage as found.
  fuzz_write_file(directory, "FUZZ.TSK", data, size);
  outcome = repair_folder_file(directory.c_str(), "FUZZ.TSK", &check);
  if (whole_pages) {
    if (outcome != CHECK_SOUND) fprintf(stderr, "after the repair: %s\n", check.message);
    FUZZ_CHECK(outcome == CHECK_SOUND);
  } else {
    // A folder of odd length is left exactly as it was.
    FUZZ_CHECK(outcome == CHECK_DAMAGED);
    FUZZ_CHECK(fuzz_read_file(directory, "FUZZ.TSK") == std::vector<uint8_t>(data, data + size));
  }

  // Both rebuilds of the same damage give the same folder.
  if (whole_pages && size >= static_cast<size_t>(FOLDER_HEADER_SIZE) &&
      (size - FOLDER_HEADER_SIZE) / (TASK_BODY_SIZE + 1) <= MAX_WALKED_SLOTS) {
    fuzz_write_file(directory, "SORTED.TSK", data, size);
    fuzz_write_file(directory, "WALKED.TSK", data, size);
    int sorted_count = -2, walked_count = -2;
    std::vector<uint8_t> sorted = rebuilt_bytes(fx, directory, "SORTED", false, &sorted_count);
    std::vector<uint8_t> walked = rebuilt_bytes(fx, directory, "WALKED", true, &walked_count);
    FUZZ_CHECK(sorted_count == walked_count);
    FUZZ_CHECK(sorted == walked);
  }

  clock_use_virtual(false);
  fuzz_remove_data_directory(directory);
  return 0;
}
