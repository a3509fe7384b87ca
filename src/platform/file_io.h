// File services of the machine: exclusive opens in four modes, read, write,
// seek, close, delete and directory search. Names inside the program are
// code page 437; on disk they are UTF-8. Every open takes an exclusive flock
// so that a second copy of the program cannot open a file the first holds.
// A data file that is a symbolic link is refused, never followed (the
// directory itself may be one), and new files are created exclusively, so a
// link planted in the data directory cannot make the program write elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum OpenMode {
  OPEN_READ = 0,     // read only, must exist
  OPEN_UPDATE = 1,   // read and write, must exist
  OPEN_REWRITE = 2,  // read and write, created if missing, emptied (after locking)
  OPEN_APPEND = 3,   // read and write, created if missing, writes go to the end
};

// Why the last failed open (or delete) failed.
enum OpenFailure {
  OPEN_FAILED_NONE = 0,
  OPEN_FAILED_MISSING = 1,  // no such file (or directory)
  OPEN_FAILED_HELD = 2,     // another process holds the file's lock
  OPEN_FAILED_OTHER = 3,    // permissions, bad path, no handles, injected fault
  OPEN_FAILED_LINK = 4,     // the name is a symbolic link: refused, not followed
  OPEN_FAILED_EXISTS = 5,   // an exclusive create found the name taken
};

// Opens `name` (CP437, e.g. "INBASKET.TSK") inside `directory` (as the user
// typed it, UTF-8). When the exact name is missing the directory is searched
// case-insensitively (a regular file is preferred to a link that differs
// only in case). A name that is a symbolic link, dangling or not, is
// refused with OPEN_FAILED_LINK; a missing file (OPEN_REWRITE, OPEN_APPEND)
// is created exclusively. Returns a descriptor or -1; see file_last_failure().
int file_open(const char *directory, const char *name, int mode);
// Opens a full path as given (no name conversion), for read only; -1 on
// failure. Links are followed: it finds installed files such as the help
// file, never data files.
int file_open_path(const char *path, int mode);
// Creates `name` in `directory` only when nothing of that name exists (no
// file, no link): a locked read-write descriptor, or -1 with
// OPEN_FAILED_EXISTS (or OPEN_FAILED_LINK when the name is a link).
int file_create_exclusive(const char *directory, const char *name);
// Creates a fresh scratch file beside `name`, for building a file that is
// then renamed into place with file_replace (or removed with file_delete).
// Its name (CP437) goes to `scratch`; it never fits 8.3, so directory
// searches do not list it. A locked read-write descriptor, or -1.
int file_create_scratch(const char *directory, const char *name, std::string &scratch);
// Writes a whole new `name`: a scratch file is written, synced and renamed
// over the old one, so a crash or a full disk leaves the old file or the new
// one, never part of either. Refuses a `name` that is a link or held by
// another process. 0, or -1 with nothing changed.
int file_write_new(const char *directory, const char *name, const void *data, long count);
OpenFailure file_last_failure();

// Results: bytes transferred, or -1 on error.
long file_read(int fd, void *buffer, long count);
long file_write(int fd, const void *buffer, long count);
// Reads at `offset` with one positioned read; the file position is unchanged.
long file_read_at(int fd, long offset, void *buffer, long count);
// Writes at `offset` with one positioned write; the file position is
// unchanged. Counts as a write for fault injection.
long file_write_at(int fd, long offset, const void *buffer, long count);
// whence: 0 from start, 1 from current, 2 from end. Returns new offset or -1.
long file_seek(int fd, long offset, int whence);
long file_size(int fd);
// What tells one file from another and from itself changed: device, inode,
// size and modification time. Same values, same file with the same bytes.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modified_ns;
};
// 0, or -1 when it cannot be read.
int file_identity(int fd, FileIdentity *identity);
// Closes (releasing the lock). 0 or -1.
int file_close(int fd);
// Makes written data durable (fsync). 0 or -1.
int file_sync(int fd);
// Makes the names in `directory` durable (a rename or a new file in it),
// by syncing the directory itself; one that cannot be opened is not synced
// and is 0. Counts as a sync for fault injection. 0 or -1.
int file_sync_directory(const char *directory);
// Durability for many files at once, in place of a file_sync of each: take a
// batch before the files are written, write them without syncing, then end
// the batch, which makes everything written to the file system of
// `directory` since it was taken durable (the new names too) and reports a
// write-back error met in between. Ending counts as a sync for fault
// injection. A batch handle, or -1.
int file_begin_sync_batch(const char *directory);
// Makes the batch durable and ends it: 0, or -1 when something written may
// be lost. file_close(batch) ends it without syncing.
int file_end_sync_batch(int batch);

// Deletes `name` in `directory` (case-insensitive resolution); refuses a file
// that another process holds, and a link (OPEN_FAILED_LINK). 0 or -1.
int file_delete(const char *directory, const char *name);
// Renames `from` over `name` (both in `directory`) atomically, then syncs the
// directory so the rename lasts; refuses a target that another process holds
// and either name being a link (OPEN_FAILED_LINK). 0 or -1.
int file_replace(const char *directory, const char *from, const char *name);
// The same for a target that the caller holds open through `held` (so that
// no other process can take it between the caller's work and the rename):
// its lock is not taken again, and `held` must be the file the name bears.
int file_replace_held(const char *directory, const char *from, const char *name, int held);
// After a file_replace or file_replace_held that returned -1: 1 when the
// rename went through all the same (`from` is gone, only the directory sync
// after it failed: the new file bears the name, though a power cut could
// still undo it), 0 when nothing was renamed. A caller that would take its
// change back on a failure must not do so then.
int file_replace_took_place(const char *directory, const char *from);
// 1 when `name` in `directory` (resolved as an open resolves it) is a
// symbolic link: for naming the reason of an OPEN_FAILED_LINK to the user.
int file_is_link(const char *directory, const char *name);
// 1 when the directory exists and is a directory.
int directory_exists(const char *directory);

// The program's environment list ("NAME=value" entries, null-ended).
char **process_environment();
// The directory of the running program (without a trailing "/"), or ""
// when the system cannot say.
std::string executable_directory();

// Directory search: regular files of `directory` whose names match `pattern`
// (wildcards * and ?, case-insensitive), returned as CP437 upper case, sorted
// ascending; names that do not fit 8.3 are not listed.
std::vector<std::string> find_files(const char *directory, const char *pattern);
// The same names, each in a fixed-size buffer: for a list of thousands
// that would otherwise be copied out of strings one by one.
struct ShortFileName {
  char text[13];  // at most 12 characters, then zeros
};
std::vector<ShortFileName> find_short_files(const char *directory, const char *pattern);

// Whether `name` (CP437, any case) is among `found`, names as find_files
// gives them: a search made once answers for many names, where opening each
// name that is missing would cost a failed open and a directory lookup.
bool name_listed(const std::vector<std::string> &found, const char *name);
// How many times a missing name was looked for in another case (a directory
// scan or a look at the watched names): for the tests and benchmarks that
// show a path makes no such lookup a file.
unsigned long file_lookups_made();
// Creates `name` in `directory` as given, for a name that a directory search
// found missing in every case: no lookup is made first. A locked read-write
// descriptor, or -1 with OPEN_FAILED_EXISTS (or OPEN_FAILED_LINK) when
// something of that exact name appeared since; the caller then takes the
// path that resolves names. Counts as an open for fault injection.
int file_create_new(const char *directory, const char *name);

// What a directory entry is; a symbolic link is not followed.
enum EntryKind { ENTRY_REGULAR, ENTRY_DIRECTORY, ENTRY_FIFO, ENTRY_LINK, ENTRY_OTHER };
struct DirectoryEntry {
  std::string name;  // CP437 upper case, as find_files gives it
  EntryKind kind;
};
// Every entry whose name matches as find_files matches, whatever its kind,
// sorted by name: for telling the user about entries that are not files.
std::vector<DirectoryEntry> find_entries(const char *directory, const char *pattern);

// Renames `name` to `new_name` (both in `directory`) only when nothing has
// the new name; refuses a file that another process holds. 0, 1 when the new
// name is taken, or -1 (see file_last_failure()).
int file_rename_new(const char *directory, const char *name, const char *new_name);

// Fault injection for tests: the n-th (1-based, counted from the call) open,
// read, write, sync, file_delete, rename (file_replace, file_rename_new) or
// truncate (of an OPEN_REWRITE open, which then fails) fails; a short read
// returns at most `bytes`. 0 disables.
void fault_fail_nth_open(int n);
void fault_fail_nth_read(int n);
void fault_fail_nth_write(int n);
void fault_fail_nth_sync(int n);
void fault_fail_nth_delete(int n);
void fault_fail_nth_rename(int n);
void fault_fail_nth_truncate(int n);
void fault_short_nth_read(int n, long bytes);
// The n-th call that changes a file (a write, sync, create, rename or
// delete) ends the process before it is made, with FAULT_STOP_STATUS: a kill
// at a chosen moment, for a forked child in a test.
constexpr int FAULT_STOP_STATUS = 86;
void fault_stop_at_nth_change(int n);
void fault_reset();
