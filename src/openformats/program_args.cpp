// Command lines, folder opening and whole-file input and output of the
// open-format programs and worklark-sync.
#include "openformats/program_args.h"

#include <cerrno>
#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/output_file.h"
#include "platform/version.h"
#include "store/file_names.h"

// Reads the command line, checks folder names and moves whole files in and out for command-line
// programs. parse_program_line offers each argument to the shared options, then to the program's
// own, and last to the positionals; its result is 0 to go on, 1 for help, 2 for the version and -1
// after a message, and options_outcome turns the nonzero ones into an exit code. option_value
// accepts -Dx, -D=x and -D x, advancing the caller's index only for the last form.
const char *option_value(const char *program, int argc, char **argv, int *i, size_t prefix) {
  const char *arg = argv[*i];
  if (arg[prefix] == '=') return arg + prefix + 1;
  if (arg[prefix] != '\0') return arg + prefix;
  if (*i + 1 < argc) return argv[++*i];
  fprintf(stderr, "%s: %s needs a value\n", program, arg);
  return nullptr;
}

bool is_long_option(const char *arg, const char *name) {
  size_t length = strlen(name);
  // The character after the name must end it or be '=', so --format does not match --formats.
  return strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

// Takes `arg` as the first positional argument still empty. False after the
// message when every one is filled.
static bool take_positional(const ProgramLine &line, const char *arg) {
  for (std::string *positional : line.positionals) {
    // A null pointer marks the end of the slots this program uses.
    if (!positional) break;
    if (!positional->empty()) continue;
    *positional = arg;
    return true;
  }
  fprintf(stderr, "%s: %s ('%s' is more)\n", line.program, line.too_many, arg);
  return false;
}

int parse_program_line(const ProgramLine &line, int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) return 1;
    if (strcmp(arg, "--version") == 0) return 2;
    // Tested before the program's own options, so neither -D nor -d can get another meaning there.
    if (arg[0] == '-' && (arg[1] == 'D' || arg[1] == 'd')) {
      const char *value = option_value(line.program, argc, argv, &i, 2);
      if (!value) return -1;
      *line.directory = value;
      continue;
    }
    // Sees positionals too, so it has to decline whatever it does not know for the checks below to
    // run.
    ArgumentUse use = line.own_option(line.options, argc, argv, &i);
    if (use == ARGUMENT_REFUSED) return -1;
    if (use == ARGUMENT_TAKEN) continue;
    // A lone "-" is let through as a positional; write_whole_output takes that as standard output.
    if (arg[0] == '-' && arg[1] != '\0') {
      fprintf(stderr, "%s: unknown option '%s'\n", line.program, arg);
      return -1;
    }
    if (!take_positional(line, arg)) return -1;
  }
  // Slots fill in order, so a filled last slot means the one before it is filled too.
  const std::string *last = line.positionals[1] ? line.positionals[1] : line.positionals[0];
  if (last->empty()) {
    fprintf(stderr, "%s: %s\n", line.program, line.needed);
    return -1;
  }
  return 0;
}

std::string folder_argument(const std::string &typed, std::string *error) {
  std::string name = typed;
  // More than 4 characters are required, so ".TSK" alone is not stripped to an empty name;
  // "work.tsk" becomes "work" and is returned as "WORK".
  if (name.size() > 4 && compare_ascii_nocase(name.c_str() + name.size() - 4, ".TSK") == 0)
    name.resize(name.size() - 4);
  std::string cp437;
  if (name.empty() || name.size() > 8 || !utf8_to_cp437(name, cp437)) {
    *error = "'" + typed + "' is not a folder name (1 to 8 letters, digits or -_~!@#$)";
    return "";
  }
  char offending = 0;
  if (!check_file_name(cp437.c_str(), &offending) || cp437.find(' ') != std::string::npos) {
    *error = "'" + typed + "' is not a folder name (1 to 8 letters, digits or -_~!@#$)";
    return "";
  }
  upper_ascii(cp437);
  return cp437;
}

std::string folder_in_directory(const char *program, const std::string &directory, const std::string &typed) {
  if (!directory_exists(directory.c_str()) || !data_directory_fits(directory.c_str())) {
    fprintf(stderr, "%s: directory '%s' does not exist\n", program, directory.c_str());
    return "";
  }
  std::string error;
  std::string name = folder_argument(typed, &error);
  // The empty name doubles as the failure result, and the message is already printed by then.
  if (name.empty()) fprintf(stderr, "%s: %s\n", program, error.c_str());
  return name;
}

const char *folder_refusal(int open_failure) {
  switch (open_failure) {
    case OPEN_FAILED_HELD: return "in use by another running copy of worklark";
    case OPEN_FAILED_MISSING: return "not found";
    default: return "damaged or unreadable";
  }
}

bool read_whole_file(const std::string &path, long limit, std::string *bytes, std::string *error) {
  FILE *in = fopen(path.c_str(), "rb");
  if (!in) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  bytes->clear();
  char buffer[1 << 16];
  size_t n;
  bool too_large = false;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
    // Tested before appending, so the string never grows past the limit; a file of exactly that
    // size is accepted.
    if (static_cast<long>(bytes->size() + n) > limit) {
      too_large = true;
      break;
    }
    bytes->append(buffer, n);
  }
  // fread returns 0 both at the end and on an error, and only the stream can tell which, so it is
  // asked before fclose.
  bool failed = ferror(in) != 0;
  fclose(in);
  if (too_large) {
    *error = path + ": larger than the " + std::to_string(limit / (1024 * 1024)) + " MB an import reads";
    return false;
  }
  if (failed) {
    *error = path + ": read error";
    return false;
  }
  return true;
}

bool write_whole_output(const std::string &path, const std::string &bytes, std::string *error) {
  if (!path.empty() && path != "-")
    return write_output_file(path, bytes.data(), static_cast<long>(bytes.size()), error) == 0;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  // Flushing brings out errors that buffering hid from fwrite, such as a full disk.
  if (fflush(stdout) != 0) ok = false;
  // EIO stands in when errno is 0, so the message does not report success.
  if (!ok) *error = std::string("standard output: ") + strerror(errno ? errno : EIO);
  return ok;
}

int options_outcome(const char *program, int parsed, void (*usage)(FILE *out)) {
  if (parsed == 2) return print_version(program);
  // Help that was asked for goes to standard output and counts as done; after a bad command line
  // the same text goes to standard error.
  usage(parsed > 0 ? stdout : stderr);
  return parsed > 0 ? EXIT_DONE : EXIT_USAGE;
}
