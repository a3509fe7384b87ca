// Writing and reading transfer files. A transfer never changes half of
// anything: the file is rebuilt under a scratch name and renamed into place,
// and the folder that takes entries in does so inside a folder transaction.
#include "tasks/transfer_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/bulk_links.h"
#include "tasks/folder_transaction.h"
#include "tasks/take_in_record.h"

namespace {

constexpr int EXTENSION_LENGTH = 3;
constexpr unsigned char KNOWN_FLAGS = TASK_TAGGED | TASK_NEW | TASK_EXPORTED;

// Offsets of the NUL that ends each text field of a task record.
const int TEXT_FIELD_ENDS[] = {13, 15, 22, 30, 32, 45, 62, 112, 120, 128, 135, 142, 149};


void show_progress(const TransferProgress *progress, int count) {
  if (progress && progress->shown) progress->shown(count, progress->context);
}

// The memo text of a task, at most TRANSFER_MEMO_LIMIT bytes, into `text`.
// Its length, or -1 when the memo file cannot be opened or read.
long read_memo_text(const char *directory, const char *memo_name, unsigned char *text) {
  int fd = open_data_file(directory, memo_name, MEMO_EXTENSION, OPEN_READ);
  if (fd < 0) return -1;
  long total = 0;
  while (total < TRANSFER_MEMO_LIMIT) {
    long got = file_read(fd, text + total, TRANSFER_MEMO_LIMIT - total);
    if (got < 0) {
      total = -1;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  file_close(fd);
  return total;
}

void put_bytes(std::vector<unsigned char> *out, const void *bytes, size_t count) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  out->insert(out->end(), p, p + count);
}

void put_word(std::vector<unsigned char> *out, uint16_t value) {
  unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
  put_bytes(out, bytes, 2);
}

}  // namespace

// The walk visits each record once, so damaged links cannot make it loop.
int tagged_task_records(TaskFolder *folder, std::vector<int> *records, int *list_empty) {
  TaskRecord task;
  if (read_task(folder, 0, &task) == -1) return -1;
  uint32_t slots = record_file_slot_count(folder->file);
  std::vector<char> seen(slots, 0);
  int at = task.next_link[SORT_PRIORITY];
  *list_empty = at <= 0;
  while (at > 0 && static_cast<uint32_t>(at) < slots && !seen[at]) {
    seen[at] = 1;
    int flag = read_task(folder, at, &task);
    if (flag == -1) return -1;
    if (!(flag & RECORD_IN_USE)) break;
    if (task.flags & TASK_TAGGED) records->push_back(at);
    at = task.next_link[SORT_PRIORITY];
  }
  return 0;
}

namespace {

// Appends the entry of `task` (as stored, TASK_EXPORTED set) to `out`. A
// memo that `memos` does not list is missing, as if its open had failed.
void encode_entry(TaskFolder *folder, ListedDataFiles *memos, uint16_t kind, TaskRecord task,
                  std::vector<unsigned char> *out) {
  task.flags |= TASK_NEW;
  long memo_length = -1;
  unsigned char text[TRANSFER_MEMO_LIMIT];
  if (task.memo_mark != ' ') {
    const char *memo_name = task_memo_name(folder, &task);
    if (data_file_listed(memos, memo_name)) memo_length = read_memo_text(memos->directory, memo_name, text);
    // The reader expects a memo part exactly when the mark is not a blank.
    if (memo_length < 0) task.memo_mark = ' ';
  }
  put_word(out, kind);
  put_bytes(out, &task, sizeof task);
  if (task.memo_mark != ' ') {
    put_word(out, static_cast<uint16_t>(memo_length));
    put_bytes(out, text, static_cast<size_t>(memo_length));
  }
}

// Reads entries one after the other from an open transfer file.
class EntryReader {
 public:
  explicit EntryReader(int fd) : fd_(fd) {}
  enum Status { ENTRY, END, DAMAGED, FAILED };

  // The next entry into `head` and `memo` (memo_length bytes, 0 without).
  Status next(TransferEntryHead *head, unsigned char *memo, long *memo_length) {
    *memo_length = 0;
    long got = take(head, 2);
    if (got == 0) return END;
    if (got < 0) return FAILED;
    if (got < 2) return DAMAGED;
    got = take(&head->task, sizeof head->task);
    if (got < 0) return FAILED;
    if (got < static_cast<long>(sizeof head->task)) return DAMAGED;
    if (head->kind != TRANSFER_COPY && head->kind != TRANSFER_MOVE) return DAMAGED;
    if (head->task.memo_mark == ' ') return ENTRY;
    unsigned char length[2];
    got = take(length, 2);
    if (got < 0) return FAILED;
    if (got < 2) return DAMAGED;
    long n = length[0] | (length[1] << 8);
    if (n > TRANSFER_MEMO_LIMIT) return DAMAGED;
    got = take(memo, n);
    if (got < 0) return FAILED;
    if (got < n) return DAMAGED;
    *memo_length = n;
    return ENTRY;
  }
  long offset() const { return offset_; }

 private:
  // Up to `count` bytes; fewer only at the end of the file; -1 on a read error.
  long take(void *out, long count) {
    unsigned char *p = static_cast<unsigned char *>(out);
    long done = 0;
    while (done < count) {
      if (start_ == end_) {
        long got = file_read(fd_, buffer_, sizeof buffer_);
        if (got < 0) return -1;
        if (got == 0) break;
        start_ = 0;
        end_ = got;
      }
      long n = std::min(count - done, end_ - start_);
      memcpy(p + done, buffer_ + start_, static_cast<size_t>(n));
      start_ += n;
      done += n;
    }
    offset_ += done;
    return done;
  }
  int fd_;
  unsigned char buffer_[1 << 16];
  long start_ = 0, end_ = 0, offset_ = 0;
};

// A task from outside gets terminated text fields and only the known flags,
// and arrives tagged and new; its links mean nothing here.
void sanitize_arrival(TaskRecord *task) {
  unsigned char *bytes = reinterpret_cast<unsigned char *>(task);
  for (int end : TEXT_FIELD_ENDS) bytes[end] = '\0';
  task->flags = static_cast<unsigned char>((task->flags & KNOWN_FLAGS) | TASK_TAGGED | TASK_NEW);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    task->next_link[k] = -1;
    task->prev_link[k] = -1;
  }
}

// The task numbers of the folder's live tasks. -1 when a read failed.
int live_task_numbers(TaskFolder *folder, std::unordered_set<uint32_t> *numbers) {
  uint32_t slots = record_file_slot_count(folder->file);
  TaskRecord task;
  for (uint32_t n = 1; n < slots; ++n) {
    int flag = read_task(folder, static_cast<int>(n), &task);
    if (flag == -1) return -1;
    // Copied out first: the packed field is not aligned for a reference.
    if (flag & RECORD_IN_USE) numbers->insert(static_cast<uint32_t>(task.task_number));
  }
  return 0;
}

// A number from the counter of `directory` that no task of the folder holds,
// or COUNTER_FAILED.
uint32_t fresh_task_number(const char *directory, const std::unordered_set<uint32_t> &taken) {
  for (int tries = 0; tries < 100; ++tries) {
    uint32_t number = next_task_number(directory, +1);
    if (number == COUNTER_FAILED) return COUNTER_FAILED;
    if (!taken.count(number)) return number;
  }
  return COUNTER_FAILED;
}

// Removes `records` from the transaction's folder (lists, slots, count).
int remove_records(TaskFolder *folder, const std::vector<int> &records) {
  if (records.empty()) return 0;
  if (task_unlink_many(folder, records) != 0) return -1;
  for (int r : records)
    if (record_file_delete(folder->file, static_cast<uint16_t>(r)) != 1) return -1;
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count - static_cast<int>(records.size()));
  return 0;
}

int finish_failed(FolderTransaction *transaction, TaskFolder *folder, int result) {
  folder_transaction_abort(transaction, folder);
  if (!folder->file) return TRANSFER_FOLDER_LOST;
  return result;
}

}  // namespace

void transfer_scratch_extension(const char *extension, char out[4]) { snprintf(out, 4, "%.2s$", extension); }

int rewrite_transfer_file(const char *directory, const char *name, const char *extension, long keep,
                          const unsigned char *tail, long tail_length) {
  char scratch_ext[EXTENSION_LENGTH + 1];
  transfer_scratch_extension(extension, scratch_ext);
  int out = open_data_file(directory, name, scratch_ext, OPEN_REWRITE);
  if (out < 0) return REWRITE_CANNOT_OPEN;
  bool ok = true;
  if (keep != 0) {
    int in = open_data_file(directory, name, extension, OPEN_READ);
    if (in < 0) {
      ok = keep < 0 && file_last_failure() == OPEN_FAILED_MISSING;
    } else {
      static unsigned char buffer[1 << 16];
      long left = keep;
      while (ok && left != 0) {
        long want = left < 0 ? static_cast<long>(sizeof buffer) : std::min<long>(left, sizeof buffer);
        long got = file_read(in, buffer, want);
        if (got < 0 || (got == 0 && left > 0)) ok = false;
        if (got <= 0) break;
        if (file_write(out, buffer, got) != got) ok = false;
        if (left > 0) left -= got;
      }
      file_close(in);
    }
  }
  if (ok && tail_length > 0 && file_write(out, tail, tail_length) != tail_length) ok = false;
  if (ok && file_sync(out) != 0) ok = false;
  // The scratch file stays open, and so locked, until it bears its name: a
  // program that clears stale scratch files never takes it meanwhile.
  char from[PATH_BUFFER_SIZE], to[PATH_BUFFER_SIZE];
  data_file_name(from, sizeof from, name, scratch_ext);
  data_file_name(to, sizeof to, name, extension);
  // A rename whose directory sync failed still put the new file in place:
  // the caller must take it as written, or it would leave the old contents
  // believed (a move would keep its source tasks beside their entries).
  if (ok && (file_replace(directory, from, to) == 0 || file_replace_took_place(directory, from))) {
    file_close(out);  // synced above: nothing is left for the close to report
    return 0;
  }
  file_close(out);
  delete_data_file(directory, name, scratch_ext);
  return -1;
}

int read_transfer_bytes(const char *directory, const char *name, const char *extension, long from,
                        std::vector<unsigned char> *bytes) {
  bytes->clear();
  int fd = open_data_file(directory, name, extension, OPEN_READ);
  if (fd < 0) return -1;
  bool ok = file_seek(fd, from, 0) == from;
  unsigned char buffer[1 << 14];
  while (ok) {
    long got = file_read(fd, buffer, sizeof buffer);
    if (got < 0) ok = false;
    if (got <= 0) break;
    put_bytes(bytes, buffer, static_cast<size_t>(got));
  }
  file_close(fd);
  return ok ? 0 : -1;
}

int read_move_numbers(const char *directory, const char *name, const char *extension, long from,
                      std::vector<uint32_t> *numbers) {
  numbers->clear();
  int fd = open_data_file(directory, name, extension, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? TRANSFER_NO_FILE : TRANSFER_CANNOT_OPEN;
  int result = TRANSFER_OK;
  if (file_seek(fd, from, 0) != from) result = TRANSFER_READ_FAILED;
  EntryReader reader(fd);
  unsigned char memo[TRANSFER_MEMO_LIMIT];
  while (result == TRANSFER_OK) {
    TransferEntryHead head;
    long memo_length = 0;
    EntryReader::Status status = reader.next(&head, memo, &memo_length);
    if (status == EntryReader::FAILED) result = TRANSFER_READ_FAILED;
    if (status != EntryReader::ENTRY) break;
    if (head.kind == TRANSFER_MOVE) numbers->push_back(static_cast<uint32_t>(head.task.task_number));
  }
  file_close(fd);
  return result;
}

int write_transfer_file(TaskFolder *folder, const char *directory, const char *name, const char *extension,
                        bool append, uint16_t kind, const TransferProgress *progress, TransferOutcome *outcome) {
  memset(outcome, 0, sizeof *outcome);
  if (!folder->file) return TRANSFER_WRITE_FAILED;
  // The file as it is now: one that another copy holds cannot be written.
  int fd = open_data_file(directory, name, extension, OPEN_READ);
  if (fd >= 0) {
    outcome->existed = 1;
    outcome->previous_size = file_size(fd);
    file_close(fd);
    if (outcome->previous_size < 0) return TRANSFER_CANNOT_OPEN;
  } else if (file_last_failure() != OPEN_FAILED_MISSING) {
    return TRANSFER_CANNOT_OPEN;
  }

  std::vector<int> records;
  if (tagged_task_records(folder, &records, &outcome->folder_empty) != 0) return TRANSFER_WRITE_FAILED;
  std::vector<unsigned char> bytes;
  bytes.reserve(records.size() * (sizeof(TransferEntryHead) + 2));
  std::vector<TaskRecord> tasks(records.size());
  ListedDataFiles memos(directory, MEMO_EXTENSION);
  for (size_t i = 0; i < records.size(); ++i) {
    if (read_task(folder, records[i], &tasks[i]) == -1) return TRANSFER_WRITE_FAILED;
    tasks[i].flags |= TASK_EXPORTED;
    encode_entry(folder, &memos, kind, tasks[i], &bytes);
    show_progress(progress, static_cast<int>(i) + 1);
  }
  outcome->tasks = static_cast<int>(records.size());

  int written = rewrite_transfer_file(directory, name, extension, append ? -1 : 0, bytes.data(),
                                      static_cast<long>(bytes.size()));
  // A scratch name that cannot be created counts as a file that cannot be opened.
  if (written == REWRITE_CANNOT_OPEN) return TRANSFER_CANNOT_OPEN;
  if (written != 0) return TRANSFER_WRITE_FAILED;
  // Only once the file holds them do the source tasks show as exported.
  TaskRecord stored;
  for (size_t i = 0; i < records.size(); ++i) {
    if (read_task(folder, records[i], &stored) == -1) return TRANSFER_WRITE_FAILED;
    if (stored.flags & TASK_EXPORTED) continue;
    stored.flags |= TASK_EXPORTED;
    if (write_task(folder, records[i], &stored) == -1)
      return undo_transfer_write(directory, name, extension, outcome) == 0 ? TRANSFER_WRITE_FAILED
                                                                           : TRANSFER_NOT_UNDONE;
  }
  return TRANSFER_OK;
}

int undo_transfer_write(const char *directory, const char *name, const char *extension,
                        const TransferOutcome *outcome) {
  if (!outcome->existed) return remove_data_file(directory, name, extension);
  return rewrite_transfer_file(directory, name, extension, outcome->previous_size, nullptr, 0);
}

int read_transfer_file(TaskFolder *folder, const char *directory, const char *name, const char *extension,
                       const TransferIntake *intake, TransferOutcome *outcome) {
  memset(outcome, 0, sizeof *outcome);
  if (!folder->file) return TRANSFER_WRITE_FAILED;
  const TransferProgress *progress = intake ? intake->progress : nullptr;
  int fd = open_data_file(directory, name, extension, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? TRANSFER_NO_FILE : TRANSFER_CANNOT_OPEN;
  outcome->file_size = file_size(fd);

  FolderTransaction transaction;
  if (folder_transaction_begin(&transaction, folder, directory) != 0) {
    file_close(fd);
    return folder->file ? TRANSFER_WRITE_FAILED : TRANSFER_FOLDER_LOST;
  }
  if (intake && intake->remove && remove_records(folder, *intake->remove) != 0) {
    file_close(fd);
    return finish_failed(&transaction, folder, TRANSFER_WRITE_FAILED);
  }
  std::unordered_set<uint32_t> taken;
  if (live_task_numbers(folder, &taken) != 0) {
    file_close(fd);
    return finish_failed(&transaction, folder, TRANSFER_WRITE_FAILED);
  }

  EntryReader reader(fd);
  std::vector<int> arrived;
  int result = TRANSFER_OK;
  unsigned char memo[TRANSFER_MEMO_LIMIT];
  for (;;) {
    TransferEntryHead head;
    long memo_length = 0;
    EntryReader::Status status = reader.next(&head, memo, &memo_length);
    if (status == EntryReader::END) break;
    if (status == EntryReader::DAMAGED) {
      result = TRANSFER_DAMAGED;
      break;
    }
    if (status == EntryReader::FAILED) {
      result = TRANSFER_READ_FAILED;
      break;
    }
    TaskRecord task = head.task;
    sanitize_arrival(&task);
    if (head.kind == TRANSFER_COPY) task.flags &= static_cast<unsigned char>(~TASK_EXPORTED);
    if (head.kind == TRANSFER_COPY || taken.count(static_cast<uint32_t>(task.task_number))) {
      uint32_t number = fresh_task_number(directory, taken);
      if (number == COUNTER_FAILED) {
        result = TRANSFER_NO_NUMBER;
        break;
      }
      task.task_number = number;
    }
    int record = record_file_allocate(folder->file);
    if (record == -1) {
      result = TRANSFER_WRITE_FAILED;
      break;
    }
    if (record > MAX_LINKED_RECORD) {
      // The slot goes back; one that cannot would stay in use in no list,
      // so the whole change is dropped instead.
      result = record_file_delete(folder->file, static_cast<uint16_t>(record)) ? TRANSFER_FOLDER_FULL
                                                                               : TRANSFER_WRITE_FAILED;
      break;
    }
    // The mark says whether the task has a memo: "+" with text, else a blank.
    if (task.memo_mark != ' ') task.memo_mark = memo_length > 0 ? '+' : ' ';
    if (task.memo_mark != ' ' &&
        folder_transaction_write_memo(&transaction, task_memo_name(folder, &task), memo, memo_length) != 0) {
      result = TRANSFER_WRITE_FAILED;
      break;
    }
    if (write_task(folder, record, &task) == -1) {
      result = TRANSFER_WRITE_FAILED;
      break;
    }
    taken.insert(static_cast<uint32_t>(task.task_number));
    arrived.push_back(record);
    outcome->consumed = reader.offset();
    show_progress(progress, static_cast<int>(arrived.size()));
  }
  if (result == TRANSFER_WRITE_FAILED || result == TRANSFER_READ_FAILED || result == TRANSFER_NO_NUMBER) {
    file_close(fd);
    outcome->tasks = 0;
    outcome->consumed = 0;
    return finish_failed(&transaction, folder, result);
  }
  if (task_link_many(folder, arrived) != 0) {
    file_close(fd);
    return finish_failed(&transaction, folder, TRANSFER_WRITE_FAILED);
  }
  folder->header.task_count = static_cast<int16_t>(folder->header.task_count + static_cast<int>(arrived.size()));
  if (intake && intake->record_take_in && !arrived.empty() &&
      take_in_record_write(directory, name, fd, folder->file->fd, result, outcome->consumed) != 0) {
    file_close(fd);
    outcome->consumed = 0;
    return finish_failed(&transaction, folder, TRANSFER_WRITE_FAILED);
  }
  file_close(fd);
  if (folder_transaction_commit(&transaction, folder) != 0) {
    outcome->consumed = 0;
    return folder->file ? TRANSFER_WRITE_FAILED : TRANSFER_FOLDER_LOST;
  }
  outcome->tasks = static_cast<int>(arrived.size());
  return result;
}
