// File services of the machine: exclusive opens in four modes, read, write,
// seek, close, delete and directory search. Names inside the program are
// code page 437; on disk they are UTF-8. Every open takes an exclusive flock
// so that a second copy of the program cannot open a file the first holds.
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
};

// Opens `name` (CP437, e.g. "INBASKET.TSK") inside `directory` (as the user
// typed it, UTF-8). When the exact name is missing the directory is searched
// case-insensitively. Returns a descriptor or -1; see file_last_failure().
int file_open(const char *directory, const char *name, int mode);
// Opens a full path as given (no name conversion), for read only; -1 on failure.
int file_open_path(const char *path, int mode);
OpenFailure file_last_failure();

// Results: bytes transferred, or -1 on error.
long file_read(int fd, void *buffer, long count);
long file_write(int fd, const void *buffer, long count);
// Reads at `offset` with one positioned read; the file position is unchanged.
long file_read_at(int fd, long offset, void *buffer, long count);
// whence: 0 from start, 1 from current, 2 from end. Returns new offset or -1.
long file_seek(int fd, long offset, int whence);
long file_size(int fd);
// Closes (releasing the lock). 0 or -1.
int file_close(int fd);
// Makes written data durable (fsync). 0 or -1.
int file_sync(int fd);

// Deletes `name` in `directory` (case-insensitive resolution); refuses a file
// that another process holds. 0 or -1.
int file_delete(const char *directory, const char *name);
// Renames `from` over `name` (both in `directory`) atomically; refuses a
// target that another process holds. 0 or -1.
int file_replace(const char *directory, const char *from, const char *name);
// 1 when the directory exists and is a directory.
int directory_exists(const char *directory);

// Directory search: regular files of `directory` whose names match `pattern`
// (wildcards * and ?, case-insensitive), returned as CP437 upper case, sorted
// ascending; names that do not fit 8.3 are not listed.
std::vector<std::string> find_files(const char *directory, const char *pattern);

// Code page 437 <-> UTF-8 for file names and text leaving the program.
std::string cp437_to_utf8(const std::string &text);
// Unmappable characters become '?'. Returns false if any were replaced.
bool utf8_to_cp437(const std::string &text, std::string &out);
// One CP437 byte as a Unicode code point.
uint32_t cp437_to_unicode(unsigned char c);
// A Unicode code point as CP437, or -1 when CP437 lacks it.
int unicode_to_cp437(uint32_t cp);

// Fault injection for tests: the n-th (1-based, counted from the call) open,
// read or write fails; a short read returns at most `bytes`. 0 disables.
void fault_fail_nth_open(int n);
void fault_fail_nth_read(int n);
void fault_fail_nth_write(int n);
void fault_short_nth_read(int n, long bytes);
void fault_reset();
