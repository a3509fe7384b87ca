// What worklark-export, worklark-import and worklark-sync share: the data
// directory and folder arguments, the end of option parsing, opening the
// folder with a reason for every refusal, and writing a whole output file.
#pragma once
#include <cstdio>
#include <string>

#include "tasks/task_folder.h"

// Exit status of the programs.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_REFUSED = 1;  // the folder, the input or the output failed; nothing changed
constexpr int EXIT_USAGE = 2;

// The value of an option given as "-Xvalue", "-X value" or "--opt=value"
// (`prefix` characters of argv[*i] name the option); null, with a message
// on standard error, when it is missing.
const char *option_value(const char *program, int argc, char **argv, int *i, size_t prefix);

// The end of a program's option parsing that does not go on to the work:
// `parsed` is 1 (--help: the usage on standard output, EXIT_DONE), 2
// (--version: the version line, EXIT_DONE) or -1 (a usage error, message
// already printed: the usage on standard error, EXIT_USAGE).
int options_outcome(const char *program, int parsed, void (*usage)(FILE *out));

// A folder name as typed ("proj1", "PROJ1.TSK") as the folder's base name in
// upper case. Empty, with `error` set, when it is no folder name.
std::string folder_argument(const std::string &typed, std::string *error);

// Checks the data directory (an existing directory whose name fits) and the
// folder name of the command line; the folder's base name, or "" after a
// message on standard error (a usage error).
std::string folder_in_directory(const char *program, const std::string &directory, const std::string &typed);

// Why a folder did not open, in words: "in use by another running copy of
// worklark", "not found", "damaged or unreadable".
const char *folder_refusal(int open_failure);

// Reads a whole file of at most `limit` bytes. False with `error` set when
// it cannot be read or is larger.
bool read_whole_file(const std::string &path, long limit, std::string *bytes, std::string *error);
// Writes `bytes` to `path` (or standard output when the path is empty or
// "-"): a file is replaced whole or not at all, a device or FIFO written
// directly (write_output_file). False with `error`.
bool write_whole_output(const std::string &path, const std::string &bytes, std::string *error);
