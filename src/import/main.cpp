// worklark-import: takes the tasks of a JSON file (task objects, as task
// managers export them) or the to-dos of an iCalendar file into a folder.
// The whole file is checked first; a bad entry refuses it and nothing is
// added or changed.
#include <cstdio>
#include <string>

#include "config/config_files.h"
#include "openformats/ical_import.h"
#include "openformats/program_args.h"
#include "openformats/task_ids.h"
#include "openformats/task_json.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "tasks/task_folder.h"

static const char PROGRAM[] = "worklark-import";

static void usage(FILE *out) {
  fprintf(out,
          "usage: worklark-import [-D dir] [--format json|ical] FOLDER FILE\n"
          "       worklark-import --help | --version\n"
          "  -D dir       the data directory (default: the current directory)\n"
          "  --format F   json (task objects) or ical (VTODOs); default: known by the content\n"
          "  FOLDER       the folder the tasks are taken into (created when missing)\n");
}

struct Options {
  std::string directory = ".";
  std::string folder;
  std::string file;
  std::string format;  // "json", "ical" or "" (by the content)
};

// --format json|ical.
static ArgumentUse import_option(void *to, int argc, char **argv, int *i) {
  if (!is_long_option(argv[*i], "--format")) return ARGUMENT_OTHER;
  Options *options = static_cast<Options *>(to);
  const char *value = option_value(PROGRAM, argc, argv, i, 8);
  if (!value) return ARGUMENT_REFUSED;
  options->format = value;
  if (options->format != "json" && options->format != "ical") {
    fprintf(stderr, "%s: unknown format '%s' (json or ical)\n", PROGRAM, value);
    return ARGUMENT_REFUSED;
  }
  return ARGUMENT_TAKEN;
}

// 0, 1 for --help, 2 for --version, -1 on a usage error (message printed).
static int parse_options(int argc, char **argv, Options *options) {
  ProgramLine line{PROGRAM, &options->directory, import_option, options, {&options->folder, &options->file},
                   "one folder and one file only", "a FOLDER and a FILE are needed"};
  return parse_program_line(line, argc, argv);
}

// Opens the folder, or creates it when it is missing (`created` says which).
// 0 or -1 (message printed).
static int open_target(TaskFolder *folder, const std::string &directory, const std::string &name, bool *created) {
  std::string shown = cp437_to_utf8(name);
  *created = false;
  if (task_folder_open(folder, directory.c_str(), name.c_str()) == 0) return 0;
  if (folder->open_failure == OPEN_FAILED_MISSING) {
    // A new folder takes the next folder code from the settings; settings
    // that cannot be read would hand out a code already in use and be saved
    // over, so the import is refused as start-up refuses.
    ConfigRecord settings;
    if (load_configuration(directory.c_str(), &settings) == CONFIG_UNREADABLE) {
      fprintf(stderr, "%s: Cannot Read TSK.CFG - File Locked Or Unreadable; nothing added\n", PROGRAM);
      return -1;
    }
    FolderCodeSource codes{directory.c_str(), &settings};
    if (task_folder_open_or_create(folder, directory.c_str(), name.c_str(), take_folder_code_from, &codes) == 0) {
      *created = true;
      return 0;
    }
    fprintf(stderr, "%s: folder %s could not be created\n", PROGRAM, shown.c_str());
    return -1;
  }
  fprintf(stderr, "%s: folder %s: %s\n", PROGRAM, shown.c_str(), folder_refusal(folder->open_failure));
  return -1;
}

// Why the tasks were not taken in, in words with the numbers that matter.
static std::string add_failure_text(AddFailure failure, const ImportCounts &counts, const std::string &directory) {
  switch (failure) {
    case ADD_FOLDER_FULL:
      return "the folder holds at most " + std::to_string(MAX_LINKED_RECORD) + " tasks and has room for " +
             std::to_string(counts.room) + " more; the file would add " + std::to_string(counts.wanted);
    case ADD_NO_NUMBERS: {
      int fd = open_data_file(directory.c_str(), "SYS", "CFG", OPEN_READ);
      bool held = fd < 0 && file_last_failure() == OPEN_FAILED_HELD;
      if (fd >= 0) file_close(fd);
      return held ? "SYS.CFG is in use by another program (it hands out the task numbers); try again"
                  : "SYS.CFG could not hand out task numbers";
    }
    case ADD_SAME_TASK:
      return counts.first_place + " and " + counts.second_place + " are the same task of the folder (by its two ids)";
    default: return "the folder could not be written";
  }
}

// The closing line's count of what had no home: "left out: tags on 3
// entries, wait on 1".
static std::string left_out_text(const LeftOut &left_out) {
  std::string text = "left out:";
  for (size_t i = 0; i < left_out.size(); ++i) {
    const auto &field = left_out[i];
    text += (i ? ", " : " ") + field.first + " on " + std::to_string(field.second);
    if (i == 0) text += field.second == 1 ? " entry" : " entries";
  }
  return text;
}

int main(int argc, char **argv) {
  Options options;
  int parsed = parse_options(argc, argv, &options);
  if (parsed != 0) return options_outcome(PROGRAM, parsed, usage);
  std::string name = folder_in_directory(PROGRAM, options.directory, options.folder);
  if (name.empty()) return EXIT_USAGE;
  std::string error;

  std::string bytes;
  if (!read_whole_file(options.file, JSON_IMPORT_LIMIT, &bytes, &error)) {
    fprintf(stderr, "%s: %s; nothing added\n", PROGRAM, error.c_str());
    return EXIT_REFUSED;
  }
  JsonImport input;
  bool ical = options.format == "ical" || (options.format.empty() && looks_like_icalendar(bytes));
  if (!(ical ? tasks_from_ical(bytes, &input) : tasks_from_json(bytes, &input))) {
    fprintf(stderr, "%s: %s: %s; nothing added\n", PROGRAM, options.file.c_str(), input.error.c_str());
    return EXIT_REFUSED;
  }
  // The tasks are read: the file's bytes need no longer be held.
  std::string().swap(bytes);

  // The ids are held first and to the end, so that two imports into one
  // data directory cannot lose each other's.
  TaskIds ids;
  if (task_ids_open(options.directory.c_str(), &ids, true, &error) != 0) {
    fprintf(stderr, "%s: %s; nothing added\n", PROGRAM, error.c_str());
    return EXIT_REFUSED;
  }
  TaskFolder folder;
  task_folder_init(&folder);
  bool created = false;
  if (open_target(&folder, options.directory, name, &created) != 0) {
    task_ids_close(&ids);
    return EXIT_REFUSED;
  }
  ImportCounts counts;
  AddFailure failure = add_outside_tasks(&folder, options.directory.c_str(), &input.tasks, &ids, &counts);
  bool closed = task_folder_close(&folder) == 0;
  task_ids_close(&ids);
  std::string shown = cp437_to_utf8(name);
  if (failure != ADD_OK) {
    // A folder made for this import goes again: a refusal leaves no folder
    // that was not there.
    if (created) delete_data_file(options.directory.c_str(), name.c_str(), FOLDER_EXTENSION);
    fprintf(stderr, "%s: folder %s: %s; nothing added\n", PROGRAM, shown.c_str(),
            add_failure_text(failure, counts, options.directory).c_str());
    return EXIT_REFUSED;
  }
  if (created) printf("folder %s created\n", shown.c_str());
  if (!closed) {
    fprintf(stderr, "%s: folder %s: could not be written back when closed\n", PROGRAM, shown.c_str());
    return EXIT_REFUSED;
  }
  for (const std::string &note : input.notes) printf("%s\n", note.c_str());
  printf("%s: %ld added, %ld changed", shown.c_str(), counts.added, counts.changed);
  if (counts.unchanged) printf(", %ld unchanged", counts.unchanged);
  if (input.skipped) printf(", %d entr%s left out", input.skipped, input.skipped == 1 ? "y" : "ies");
  printf("\n");
  if (!input.left_out.empty()) printf("%s\n", left_out_text(input.left_out).c_str());
  return EXIT_DONE;
}
