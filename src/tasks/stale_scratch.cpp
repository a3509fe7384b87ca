// Finding and removing scratch copies left by a stopped program.
#include "tasks/stale_scratch.h"

#include <algorithm>

#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/folder_transaction.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_file.h"

namespace {

// Every scratch extension, built the way their writers build them.
std::vector<std::string> scratch_extensions() {
  std::vector<std::string> extensions = {SCRATCH_FOLDER_EXTENSION, NEW_FOLDER_SCRATCH_EXTENSION};
  for (const char *transfer : {COPY_EXTENSION, EXPORT_EXTENSION, DAMAGED_EXTENSION}) {
    // Room for a three-character extension such as "CP$" and its terminating zero.
    char scratch[4];
    transfer_scratch_extension(transfer, scratch);
    extensions.push_back(scratch);
  }
  return extensions;
}

// True when another program holds name.extension.
bool held(const char *directory, const std::string &name, const char *extension) {
  int fd = open_data_file(directory, name.c_str(), extension, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return false;
  }
  // Only a held file counts: a missing one, or one that fails to open for another reason, gives
  // false, so a scratch copy without a folder can still be listed as stale.
  return file_last_failure() == OPEN_FAILED_HELD;
}

// Both helpers split at the first dot: "A.TT$" gives "A" and "TT$". Without a dot the whole name
// is the base and the extension is empty.
std::string base_of(const std::string &file) { return file.substr(0, file.find('.')); }
std::string extension_of(const std::string &file) {
  size_t dot = file.find('.');
  return dot == std::string::npos ? "" : file.substr(dot + 1);
}

}  // namespace

// A delete that fails, for whatever reason, is just not counted; the remaining extensions are
// still tried.
int remove_stale_scratch(const char *directory, const char *name) {
  int removed = 0;
  // delete_data_file refuses a file that another program holds.
  for (const std::string &extension : scratch_extensions())
    if (delete_data_file(directory, name, extension.c_str()) == 0) ++removed;
  return removed;
}

// Keeps three characters of the memo name and puts a wildcard after them, so the task number
// passed, 0, does not limit the match.
int remove_stale_memo_scratch(const char *directory, const char *folder_code) {
  // memo_file_name makes a damaged code harmless: never a pattern of others.
  std::string pattern = std::string(memo_file_name(folder_code, 0), 3) + "*." + SCRATCH_MEMO_EXTENSION;
  int removed = 0;
  for (const std::string &file : find_files(directory, pattern.c_str()))
    if (delete_data_file(directory, base_of(file).c_str(), SCRATCH_MEMO_EXTENSION) == 0) ++removed;
  return removed;
}

std::vector<std::string> find_stale_scratch(const char *directory) {
  std::vector<std::string> stale;
  for (const std::string &extension : scratch_extensions()) {
    for (const std::string &file : find_files(directory, ("*." + extension).c_str())) {
      std::string base = base_of(file);
      if (held(directory, base, FOLDER_EXTENSION) || held(directory, base, extension.c_str())) continue;
      stale.push_back(file);
    }
  }
  // Files were gathered extension by extension; sorting brings the copies of one folder together,
  // as A.TS$, A.TT$, B.TT$.
  std::sort(stale.begin(), stale.end());
  return stale;
}

int remove_scratch_file(const char *directory, const std::string &file) {
  std::string base = base_of(file);
  int folder = open_data_file(directory, base.c_str(), FOLDER_EXTENSION, OPEN_READ);
  // A missing folder leaves nothing to hold, so the delete goes ahead; any other failure, such as
  // a folder held elsewhere, stops before it.
  if (folder < 0 && file_last_failure() != OPEN_FAILED_MISSING) return -1;
  int result = delete_data_file(directory, base.c_str(), extension_of(file).c_str());
  // Closed only after the delete, since the open folder is what keeps other programs out.
  if (folder >= 0) file_close(folder);
  return result;
}
