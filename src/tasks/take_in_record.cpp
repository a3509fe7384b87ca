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
  if (delete_data_file(directory, name, TAKE_IN_EXTENSION) == 0) return 0;
  return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
}
