// Moves left half done by a stopped program, finished or dropped at the next
// open. Whether the entries reached the target's NAME.CPY is read from the
// file itself: the move's entries follow each other from the recorded offset
// (NAME.CPY is replaced whole when written, so they are all there or none),
// each with the moved task's own number.
#include "tasks/move_intent.h"

#include <cstring>
#include <unordered_set>

#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/task_change_record.h"
#include "tasks/transfer_file.h"
#include "tasks/transfer_tagged.h"

static const char INTENT_MARK[4] = {'M', 'O', 'V', '1'};

int move_intent_write(const char *directory, const char *source, const char *target, long copy_offset,
                      const std::vector<uint32_t> &numbers) {
  MoveIntentHead head;
  memset(&head, 0, sizeof head);
  memcpy(head.mark, INTENT_MARK, sizeof head.mark);
  snprintf(head.source, sizeof head.source, "%s", source);
  snprintf(head.target, sizeof head.target, "%s", target);
  head.copy_offset = static_cast<int32_t>(copy_offset);
  head.count = static_cast<uint32_t>(numbers.size());
  std::vector<unsigned char> bytes(sizeof head + numbers.size() * sizeof(uint32_t));
  memcpy(bytes.data(), &head, sizeof head);
  if (!numbers.empty()) memcpy(bytes.data() + sizeof head, numbers.data(), numbers.size() * sizeof(uint32_t));
  char name[PATH_BUFFER_SIZE];
  data_file_name(name, sizeof name, source, MOVE_EXTENSION);
  return file_write_new(directory, name, bytes.data(), static_cast<long>(bytes.size()));
}

bool move_recorded(const char *directory, const char *source) {
  return data_file_present(directory, source, MOVE_EXTENSION);
}

int move_intent_clear(const char *directory, const char *source) {
  return remove_data_file(directory, source, MOVE_EXTENSION);
}

// Reads the record NAME.MOV (`file` as find_files lists it). 0, or -1 when
// it cannot be read or is not one (it is then left alone).
static int read_intent(const char *directory, const std::string &file, MoveIntent *intent) {
  int fd = open_data_file(directory, file.substr(0, file.find('.')).c_str(), MOVE_EXTENSION, OPEN_READ);
  if (fd < 0) return -1;
  long size = file_size(fd);
  bool ok = size >= static_cast<long>(sizeof intent->head) &&
            file_read(fd, &intent->head, sizeof intent->head) == static_cast<long>(sizeof intent->head) &&
            memcmp(intent->head.mark, INTENT_MARK, sizeof INTENT_MARK) == 0 &&
            size == static_cast<long>(sizeof intent->head + intent->head.count * sizeof(uint32_t));
  if (ok) {
    intent->numbers.resize(intent->head.count);
    long want = static_cast<long>(intent->head.count * sizeof(uint32_t));
    ok = want == 0 || file_read(fd, intent->numbers.data(), want) == want;
  }
  file_close(fd);
  intent->head.source[sizeof intent->head.source - 1] = '\0';
  intent->head.target[sizeof intent->head.target - 1] = '\0';
  return ok ? 0 : -1;
}

// The records of `folder` whose tasks' numbers are in `numbers`. 0 or -1.
static int records_numbered(TaskFolder *folder, const std::unordered_set<uint32_t> &numbers,
                            std::vector<int> *records) {
  uint32_t slots = record_file_slot_count(folder->file);
  TaskRecord task;
  for (uint32_t n = 1; n < slots; ++n) {
    int flag = read_task(folder, static_cast<int>(n), &task);
    if (flag == -1) return -1;
    if ((flag & RECORD_IN_USE) && numbers.count(static_cast<uint32_t>(task.task_number)))
      records->push_back(static_cast<int>(n));
  }
  return 0;
}

// Settles the move of `intent` with its source open in `source`: the tasks
// whose entries are in the target's NAME.CPY leave the source, the others
// stay. 0 or -1 (still recorded).
static int settle(TaskFolder *source, const char *directory, const MoveIntent &intent) {
  std::vector<uint32_t> arrived;
  long from = intent.head.copy_offset < 0 ? 0 : intent.head.copy_offset;
  int read = read_move_numbers(directory, intent.head.target, COPY_EXTENSION, from, &arrived);
  if (read != TRANSFER_OK && read != TRANSFER_NO_FILE) return -1;
  std::unordered_set<uint32_t> moving(intent.numbers.begin(), intent.numbers.end());
  std::unordered_set<uint32_t> gone;
  for (uint32_t number : arrived)
    if (moving.count(number)) gone.insert(number);
  std::vector<int> records;
  if (!gone.empty()) {
    if (records_numbered(source, gone, &records) != 0) return -1;
    if (delete_task_records(source, directory, records) != TRANSFER_OK) return -1;
  }
  return move_intent_clear(directory, intent.head.source);
}

// Settles a move into the open folder from another one, which is opened for
// it. 1 when the source is held by another program (the move stays
// recorded), else as settle.
static int settle_from_target(const char *directory, const MoveIntent &intent) {
  TaskFolder source;
  task_folder_init(&source);
  if (task_folder_open_plain(&source, directory, intent.head.source) != 0) {
    // A source that is gone has nothing left to remove.
    if (source.open_failure == OPEN_FAILED_MISSING) return move_intent_clear(directory, intent.head.source);
    return source.open_failure == OPEN_FAILED_HELD ? 1 : -1;
  }
  settle_task_change(&source, directory);  // the tasks are found through its lists
  int result = settle(&source, directory, intent);
  if (task_folder_close(&source) != 0) result = -1;
  return result;
}

// Calls settle_one(intent) for each recorded move that names `folder` as
// source or target; the results are combined as the callers need them.
template <typename Settle>
static void for_each_intent(const char *directory, const char *folder, Settle settle_one) {
  for (const std::string &file : find_files(directory, "*.MOV")) {
    MoveIntent intent;
    if (read_intent(directory, file, &intent) != 0) continue;
    if (compare_nocase(intent.head.source, folder) != 0 && compare_nocase(intent.head.target, folder) != 0)
      continue;
    settle_one(intent);
  }
}

std::vector<MoveIntent> recorded_moves(const char *directory) {
  std::vector<MoveIntent> moves;
  for (const std::string &file : find_files(directory, "*.MOV")) {
    MoveIntent intent;
    if (read_intent(directory, file, &intent) == 0) moves.push_back(intent);
  }
  return moves;
}

int finish_pending_moves(TaskFolder *folder, const char *directory) {
  if (!folder->file) return -1;
  int result = 0;
  for_each_intent(directory, folder->name, [&](const MoveIntent &intent) {
    int settled = compare_nocase(intent.head.source, folder->name) == 0 ? settle(folder, directory, intent)
                                                                          : settle_from_target(directory, intent);
    if (settled < 0) result = -1;
    if (settled > 0 && result == 0) result = 1;
  });
  return result;
}
