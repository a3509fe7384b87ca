// The data directory's limits and the few operations through which every file
// is named, opened and deleted.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"

constexpr int DATA_DIRECTORY_SIZE = 160;  // 159 characters + NUL
constexpr int PATH_BUFFER_SIZE = 132;     // composed paths: at most 131 characters

// Whether `directory` can be the data directory: at most 159 characters.
// The directory is no global: each run's state holds it and hands it on.
bool data_directory_fits(const char *directory);

// The 64 digits of memo file names (CP437 bytes), digit 0 first.
extern const unsigned char MEMO_NAME_ALPHABET[65];

// Concatenates the texts (ending with nullptr) into `out` of PATH_BUFFER_SIZE
// bytes; returns 0, or -1 when the result would not fit (out is then empty).
int build_path(char *out, ...);
// "NAME.EXT" into `out` of `size` bytes (cut to fit), as the file layer
// names a data file.
void data_file_name(char *out, size_t size, const char *name, const char *extension);
// Opens directory/name.extension in one of the four modes. Handle or -1.
int open_data_file(const char *directory, const char *name, const char *extension, int mode);
int delete_data_file(const char *directory, const char *name, const char *extension);
// Deletes directory/name.extension when it is there: 0 once it is gone (or
// never was), -1 when it is still there.
int remove_data_file(const char *directory, const char *name, const char *extension);
// True when directory/name.extension is there, or cannot be told apart from
// being there (held, unreadable).
bool data_file_present(const char *directory, const char *name, const char *extension);
// Creates directory/name.extension, which a directory search found missing,
// without looking it up first (file_create_new). Handle or -1.
int create_new_data_file(const char *directory, const char *name, const char *extension);
// Copies the open file `source_fd` byte for byte to directory/name.extension
// (made anew, emptied) and syncs the copy. The source is read through the
// descriptor that holds it: a second open would be refused by its own lock.
// 0 or -1.
int copy_held_file(int source_fd, const char *directory, const char *name, const char *extension);

// The files of one extension in a directory, found by one search at the
// first question and asked about many names after: a name that no file
// holds then costs no failed open and no directory lookup. Files made after
// the search are not among them.
struct ListedDataFiles {
  const char *directory;
  const char *extension;
  bool searched = false;
  std::vector<std::string> names;  // as find_files gives them
  explicit ListedDataFiles(const char *in = nullptr, const char *of = nullptr) : directory(in), extension(of) {}
};
// Whether a file name.extension (in any case) was there.
bool data_file_listed(ListedDataFiles *files, const char *name);
// Value of a variable in an environment list ("NAME=value", null-ended), or null.
const char *get_environment_value(const char *name, char **environment);
// Opens file_name for binary reading along PATH (split at ':' and ';' and
// blanks), then in fallback_directory. Stream or null.
FILE *open_on_path(const char *fallback_directory, const char *file_name, char **environment);
// 1 for a character that file names may hold: a digit, an ASCII letter or
// one of "-_~!@#$".
int is_name_character(unsigned char c);
// 1 if the name holds only digits, letters and "-_~!@#$" (trailing blanks
// ignored); else 0 with the first character that may not be in a name in
// *offending. Shows nothing: the caller says what is wrong.
int check_file_name(const char *name, char *offending);
// The 8-character memo file name of a task; static buffer.
const char *memo_file_name(const char *folder_code, uint32_t task_number);
