// What worklark-export, worklark-import and worklark-sync share: the reading
// of their command lines (the common options, the positional arguments, the
// end of option parsing), the data directory and folder arguments, opening
// the folder with a reason for every refusal, and writing a whole output file.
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

// Whether `arg` is the long option `name` ("--format"), alone or as
// "--format=value".
bool is_long_option(const char *arg, const char *name);

// What a program's own option reader made of one argument.
enum ArgumentUse { ARGUMENT_REFUSED = -1, ARGUMENT_OTHER = 0, ARGUMENT_TAKEN = 1 };

// A program's command line: what every program reads alike (--help or -h,
// --version, -D dir), its own options and its positional arguments.
struct ProgramLine {
  const char *program;
  std::string *directory;  // -D dir; keeps what the caller set when not given
  // Reads argv[*i] when it is one of the program's options (a value through
  // option_value, which moves *i): taken, refused (message printed), or
  // another argument.
  ArgumentUse (*own_option)(void *options, int argc, char **argv, int *i);
  void *options;
  std::string *positionals[2];  // filled in order; the second may be null
  const char *too_many;         // "one folder and one URL only"
  const char *needed;           // "a FOLDER and a URL are needed": the last positional is missing
};

// Reads argv[1] .. argv[argc-1] by `line`: 0, 1 for --help, 2 for --version,
// -1 on a usage error (message printed), as options_outcome takes them.
int parse_program_line(const ProgramLine &line, int argc, char **argv);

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
