// worklark-export: writes the tasks of a folder as JSON, CSV or iCalendar.
// The folder is opened read-only but exclusively, like every data file, so
// an export never reads a folder that a running copy is changing.
#include <cstdio>
#include <cstring>
#include <string>

#include "openformats/program_args.h"
#include "openformats/task_csv.h"
#include "openformats/task_ical.h"
#include "openformats/task_ids.h"
#include "openformats/task_json.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "store/file_names.h"
#include "tasks/task_change_record.h"
#include "tasks/task_state.h"

static const char PROGRAM[] = "worklark-export";

static void usage(FILE *out) {
  fprintf(out,
          "usage: worklark-export [-D dir] FOLDER [--tagged] --format json|csv|ical [--deadline-events] [-o FILE]\n"
          "       worklark-export --help | --version\n"
          "  -D dir          the data directory (default: the current directory)\n"
          "  --tagged        only the tagged tasks\n"
          "  --format F      json (task manager import), csv (spreadsheet), ical (calendar)\n"
          "  --deadline-events  ical: also each deadline as an all-day event on its day\n"
          "  -o FILE         write to FILE (default: standard output)\n");
}

struct FormatName {
  const char *name;
  std::string (*write)(const ExportSet &set);
  bool carries_ids;  // the tasks' uuids or UIDs are written
};
static const FormatName FORMATS[] = {
    {"json", tasks_to_json, true},
    {"csv", tasks_to_csv, false},
    {"ical", tasks_to_ical, true},
};

struct Options {
  std::string directory = ".";
  std::string folder;
  std::string output;
  bool tagged = false;
  bool deadline_events = false;
  const FormatName *format = nullptr;
};

static const FormatName *format_named(const std::string &name) {
  for (const FormatName &entry : FORMATS)
    if (name == entry.name) return &entry;
  return nullptr;
}

// --tagged, --deadline-events, --format F and -o FILE.
static ArgumentUse export_option(void *to, int argc, char **argv, int *i) {
  Options *options = static_cast<Options *>(to);
  const char *arg = argv[*i];
  const char *value = nullptr;
  if (strcmp(arg, "--tagged") == 0) {
    options->tagged = true;
  } else if (strcmp(arg, "--deadline-events") == 0) {
    options->deadline_events = true;
  } else if (is_long_option(arg, "--format")) {
    if (!(value = option_value(PROGRAM, argc, argv, i, 8))) return ARGUMENT_REFUSED;
    options->format = format_named(value);
    if (!options->format) {
      fprintf(stderr, "%s: unknown format '%s' (json, csv or ical)\n", PROGRAM, value);
      return ARGUMENT_REFUSED;
    }
  } else if (arg[0] == '-' && arg[1] == 'o') {
    if (!(value = option_value(PROGRAM, argc, argv, i, 2))) return ARGUMENT_REFUSED;
    options->output = value;
  } else {
    return ARGUMENT_OTHER;
  }
  return ARGUMENT_TAKEN;
}

// 0, 1 for --help, 2 for --version, -1 on a usage error (message printed).
static int parse_options(int argc, char **argv, Options *options) {
  static const char NEEDED[] = "a FOLDER and --format are needed";
  ProgramLine line{PROGRAM, &options->directory, export_option, options, {&options->folder, nullptr},
                   "one folder only", NEEDED};
  int parsed = parse_program_line(line, argc, argv);
  if (parsed == 0 && !options->format) {
    fprintf(stderr, "%s: %s\n", PROGRAM, NEEDED);
    return -1;
  }
  return parsed;
}

int main(int argc, char **argv) {
  // A file-size limit is a failed write that is reported, not death.
  signals_ignore_file_limit();
  Options options;
  int parsed = parse_options(argc, argv, &options);
  if (parsed != 0) return options_outcome(PROGRAM, parsed, usage);
  std::string name = folder_in_directory(PROGRAM, options.directory, options.folder);
  if (name.empty()) return EXIT_USAGE;
  std::string error;
  std::string shown = cp437_to_utf8(name);

  TaskFolder folder;
  task_folder_init(&folder);
  // A change cut short is settled first, as any program's open settles it,
  // so that a record allocated for a task that was never stored is not
  // taken for a task. A folder that cannot be opened for that is read as it
  // is (a running program holds it and finishes the change itself).
  if (task_change_recorded(options.directory.c_str(), name.c_str()) &&
      task_folder_open(&folder, options.directory.c_str(), name.c_str()) == 0)
    task_folder_close(&folder);
  if (task_folder_open_read_only(&folder, options.directory.c_str(), name.c_str()) != 0) {
    fprintf(stderr, "%s: folder %s: %s\n", PROGRAM, shown.c_str(), folder_refusal(folder.open_failure));
    return EXIT_REFUSED;
  }
  TaskIds ids;
  if (options.format->carries_ids) {
    if (task_ids_open(options.directory.c_str(), &ids, false, &error) != 0) {
      task_folder_close(&folder);
      fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
      return EXIT_REFUSED;
    }
    task_ids_close(&ids);
  }
  ExportSet set;
  memcpy(set.folder_code, folder.header.folder_code, 3);
  set.folder_code[3] = '\0';
  stored_today(set.today);
  set.ids = &ids;
  set.deadline_events = options.deadline_events;
  int collected = collect_tasks(&folder, options.directory.c_str(), options.tagged, &set.tasks);
  // Opened for reading, the folder writes nothing when closed; a failure
  // there still means the system could not release it, which is said.
  int closed = task_folder_close(&folder);
  if (collected != 0) {
    fprintf(stderr, "%s: folder %s: a task could not be read\n", PROGRAM, shown.c_str());
    return EXIT_REFUSED;
  }
  if (closed != 0) {
    fprintf(stderr, "%s: folder %s: could not be closed\n", PROGRAM, shown.c_str());
    return EXIT_REFUSED;
  }
  std::string bytes = options.format->write(set);
  if (!write_whole_output(options.output, bytes, &error)) {
    fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
    return EXIT_REFUSED;
  }
  return EXIT_DONE;
}
