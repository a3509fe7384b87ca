// Reading, writing and settling NAME.EDT.
#include "tasks/task_change_record.h"

#include <cstring>

#include "store/file_names.h"
#include "tasks/reindex.h"
#include "tasks/sort_index.h"

static const char CHANGE_MARK[4] = {'E', 'D', 'T', '1'};

static int clear_change_record(const char *directory, const char *name) {
  return remove_data_file(directory, name, CHANGE_EXTENSION);
}

int task_change_begin(TaskFolder *folder, const char *directory, int added_record, uint32_t added_number) {
  if (!folder->file || folder->file->write_error) return -1;
  // An earlier change of this run whose flush failed left its record: it is
  // settled first, since this record takes its place.
  if (task_change_recorded(directory, folder->name)) {
    if (settle_task_change(folder, directory) != 0) return -1;
    if (folder->index && sort_index_build(folder->index, folder) != 0) return -1;
  }
  TaskChangeRecord record;
  memset(&record, 0, sizeof record);
  memcpy(record.mark, CHANGE_MARK, sizeof record.mark);
  FileIdentity identity;  // aligned, as file_identity needs
  if (file_identity(folder->file->fd, &identity) != 0) return -1;
  record.folder = identity;
  record.added_record = added_record > 0 ? added_record : 0;
  record.added_number = added_record > 0 ? added_number : 0;
  // Synced with its name before any page of the change can reach the disk.
  // It is written in place, so a stop leaves no scratch file behind: a
  // record cut short was written before the change began, and the open that
  // finds it only rebuilds the lists.
  int fd = open_data_file(directory, folder->name, CHANGE_EXTENSION, OPEN_REWRITE);
  if (fd < 0) return -1;
  bool ok = file_write(fd, &record, sizeof record) == static_cast<long>(sizeof record) && file_sync(fd) == 0;
  if (file_close(fd) != 0) ok = false;
  if (ok && file_sync_directory(directory) != 0) ok = false;
  if (!ok) clear_change_record(directory, folder->name);
  return ok ? 0 : -1;
}

int task_change_end(TaskFolder *folder, const char *directory) {
  if (task_folder_flush(folder) != 0) return -1;
  // A record that cannot be removed now is settled by the next open, which
  // finds the folder whole and only rebuilds its lists.
  clear_change_record(directory, folder->name);
  return 0;
}

bool task_change_recorded(const char *directory, const char *name) {
  return data_file_present(directory, name, CHANGE_EXTENSION);
}

// Reads the record: 1 whole, 0 none, -1 unreadable. One that is there but
// not whole is treated as recording a change without an added task, so the
// lists are rebuilt all the same.
static int read_change_record(const char *directory, const char *name, TaskChangeRecord *record) {
  memset(record, 0, sizeof *record);
  int fd = open_data_file(directory, name, CHANGE_EXTENSION, OPEN_READ);
  if (fd < 0) return file_last_failure() == OPEN_FAILED_MISSING ? 0 : -1;
  long got = file_read(fd, record, sizeof *record);
  file_close(fd);
  if (got < 0) return -1;
  if (got != static_cast<long>(sizeof *record) || memcmp(record->mark, CHANGE_MARK, sizeof record->mark) != 0)
    memset(record, 0, sizeof *record);
  return 1;
}

// Frees the record of an add whose task never reached it, and the memo made
// for that task. A record whose body holds the recorded number holds the
// task: the add was written, and it stays. 0 or -1.
static int free_unfinished_add(TaskFolder *folder, const char *directory, const TaskChangeRecord &record) {
  if (record.added_record <= 0 || static_cast<uint32_t>(record.added_record) >= record_file_slot_count(folder->file))
    return 0;
  TaskRecord task;
  int flag = read_task(folder, record.added_record, &task);
  if (flag == -1) return -1;
  if ((flag & RECORD_IN_USE) && task.task_number == record.added_number) return 0;
  if ((flag & RECORD_IN_USE) && record_file_delete(folder->file, static_cast<uint16_t>(record.added_record)) != 1)
    return -1;
  if (record.added_number == 0) return 0;
  return remove_data_file(directory, memo_file_name(folder->header.folder_code, record.added_number), MEMO_EXTENSION);
}

int settle_task_change(TaskFolder *folder, const char *directory) {
  if (!folder->file) return -1;
  TaskChangeRecord record;
  int found = read_change_record(directory, folder->name, &record);
  if (found <= 0) return found;
  FileIdentity now, recorded = record.folder;  // aligned copies of the packed member
  if (file_identity(folder->file->fd, &now) != 0) return -1;
  bool whole = memcmp(record.mark, CHANGE_MARK, sizeof record.mark) == 0;
  // A folder file renamed into place since (a transaction's commit) was
  // written whole by its own change: the record no longer applies.
  if (whole && (now.device != recorded.device || now.inode != recorded.inode))
    return clear_change_record(directory, folder->name);
  // What is settled in the cache but not written stays there: it is sound,
  // and the next write-back that gets through puts it on disk.
  if (free_unfinished_add(folder, directory, record) != 0 || rebuild_folder_lists(folder) < 0 ||
      task_folder_flush(folder) != 0)
    return -1;
  return clear_change_record(directory, folder->name);
}
