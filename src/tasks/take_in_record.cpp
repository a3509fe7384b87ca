// Reading and writing NAME.TKI.
#include "tasks/take_in_record.h"

#include <cstring>

#include "store/file_names.h"
#include "tasks/transfer_file.h"

static const char TAKE_IN_MARK[4] = {'T', 'K', 'I', '1'};

static bool same_file(const FileIdentity &a, const FileIdentity &b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_ns == b.modified_ns;
}

int take_in_record_write(const char *directory, const char *name, int copy_fd, int folder_fd, int result,
                         long consumed) {
  TakeInRecord record;
  memset(&record, 0, sizeof record);
  memcpy(record.mark, TAKE_IN_MARK, sizeof record.mark);
  // Read into aligned copies: the record is packed, its members are not.
  FileIdentity copy, folder;
  if (file_identity(copy_fd, &copy) != 0 || file_identity(folder_fd, &folder) != 0) return -1;
  record.copy = copy;
  record.folder = folder;
  record.result = result;
  record.consumed = static_cast<int32_t>(consumed);
  char file[PATH_BUFFER_SIZE];
  data_file_name(file, sizeof file, name, TAKE_IN_EXTENSION);
  return file_write_new(directory, file, &record, sizeof record);
}

int take_in_recorded(const char *directory, const char *name, int folder_fd, TakeInRecord *record) {
  int fd = open_data_file(directory, name, TAKE_IN_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
  long got = file_read(fd, record, sizeof *record);
  file_close(fd);
  // A record cut short was never complete (it is written whole under a
  // scratch name), so no change can rest on it.
  if (got != static_cast<long>(sizeof *record) || memcmp(record->mark, TAKE_IN_MARK, sizeof record->mark) != 0)
    return got < 0 ? -1 : 0;
  FileIdentity folder, copy;
  // The folder's size and time change with every later write; only the file
  // itself tells whether the recorded copy became the folder.
  if (file_identity(folder_fd, &folder) != 0) return -1;
  if (folder.device != record->folder.device || folder.inode != record->folder.inode) return 0;
  int copy_fd = open_data_file(directory, name, COPY_EXTENSION, OPEN_READ);
  if (copy_fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
  int known = file_identity(copy_fd, &copy);
  file_close(copy_fd);
  if (known != 0) return -1;
  FileIdentity recorded = record->copy;  // aligned, as same_file's references need
  return same_file(copy, recorded) ? 1 : 0;
}

int take_in_record_clear(const char *directory, const char *name) {
  return remove_data_file(directory, name, TAKE_IN_EXTENSION);
}

// Sets the unreadable rest of a damaged NAME.CPY aside, then clears the file.
static int set_damaged_rest_aside(const char *directory, const char *name, long from) {
  std::vector<unsigned char> rest;
  if (read_transfer_bytes(directory, name, COPY_EXTENSION, from, &rest) != 0) return -1;
  if (rewrite_transfer_file(directory, name, DAMAGED_EXTENSION, -1, rest.data(), static_cast<long>(rest.size())) !=
      0)
    return -1;
  return delete_data_file(directory, name, COPY_EXTENSION);
}

// Keeps only the entries that did not fit.
static int keep_rest(const char *directory, const char *name, long from) {
  if (from == 0) return 0;
  std::vector<unsigned char> rest;
  if (read_transfer_bytes(directory, name, COPY_EXTENSION, from, &rest) != 0) return -1;
  return rewrite_transfer_file(directory, name, COPY_EXTENSION, 0, rest.data(), static_cast<long>(rest.size()));
}

// Clears NAME.CPY after `result` took its first `consumed` bytes in. 0, or
// TRANSFER_NOT_CLEARED.
int clear_taken_in(const char *directory, const char *name, int result, long consumed) {
  int cleared = 0;
  switch (result) {
    case TRANSFER_OK: cleared = delete_data_file(directory, name, COPY_EXTENSION); break;
    case TRANSFER_DAMAGED: cleared = set_damaged_rest_aside(directory, name, consumed); break;
    case TRANSFER_FOLDER_FULL: cleared = keep_rest(directory, name, consumed); break;
    default: return 0;
  }
  if (cleared != 0) {
    // Emptying it in place is the last way not to take the same tasks in twice.
    if (rewrite_transfer_file(directory, name, COPY_EXTENSION, 0, nullptr, 0) != 0) return TRANSFER_NOT_CLEARED;
  }
  // A record left now names a NAME.CPY that is gone or changed: it no longer
  // applies and the next open removes it.
  take_in_record_clear(directory, name);
  return 0;
}

int settle_take_in(const char *directory, const char *name, int folder_fd) {
  TakeInRecord record;
  int recorded = take_in_recorded(directory, name, folder_fd, &record);
  if (recorded < 0) return TRANSFER_READ_FAILED;
  if (recorded == 0) return take_in_record_clear(directory, name) == 0 ? 0 : TRANSFER_WRITE_FAILED;
  return clear_taken_in(directory, name, record.result, record.consumed);
}
