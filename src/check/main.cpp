// worklark-check: checks every task folder of a data directory (file length,
// task count, the seven sorted lists), the sizes of TSK.CFG and SYS.CFG,
// the resource list of RES.DB and the chains of CALENDAR.DB, and reports a
// NAME.TSK that is not a regular file (a directory, a FIFO, a symbolic link:
// never followed); with --repair it rebuilds the lists of damaged folders,
// sets half-made ones aside (renamed, never deleted) and mends the people's
// files.
// Exit status: 0 all sound, 1 something is wrong, 2 usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "people/people_check.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "sync/sync_state.h"
#include "tasks/folder_check.h"

static void usage(FILE *out) {
  fprintf(out,
          "usage: worklark-check [-D dir] [--repair]\n"
          "  -D dir     the data directory (default: the current directory)\n"
          "  --repair   rebuild the sorted lists and task count of damaged folders,\n"
          "             set half-made folders aside as NAME.BAD (or NAME.B01 ...)\n");
}

struct Options {
  std::string directory = ".";
  bool repair = false;
};

// 0, 1 when --help was asked for, -1 on a usage error (message printed).
static int parse_options(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "--repair") == 0) {
      options->repair = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      return 1;
    } else if ((arg[0] == '-') && (arg[1] == 'D' || arg[1] == 'd')) {
      if (arg[2] != '\0') {
        options->directory = arg + 2;
      } else if (i + 1 < argc) {
        options->directory = argv[++i];
      } else {
        printf("worklark-check: -D needs a directory\n");
        return -1;
      }
    } else {
      printf("worklark-check: unknown option '%s'\n", arg);
      return -1;
    }
  }
  return 0;
}

// The line for one folder; true when the folder is sound at the end.
static bool check_one_folder(const Options &options, const std::string &name) {
  std::string shown = cp437_to_utf8(name);
  FolderCheck result;
  CheckOutcome outcome = check_folder_file(options.directory.c_str(), name.c_str(), &result);
  if (outcome == CHECK_SOUND) {
    printf("%s: ok, %d task%s\n", shown.c_str(), result.live_tasks, result.live_tasks == 1 ? "" : "s");
    return true;
  }
  printf("%s: %s\n", shown.c_str(), result.message);
  if (outcome != CHECK_DAMAGED) return false;
  if (result.half_made) {
    if (!options.repair) {
      printf("%s: half-made (its creation was cut short); --repair sets it aside\n", shown.c_str());
      return false;
    }
    outcome = set_aside_folder_file(options.directory.c_str(), name.c_str(), &result);
    printf("%s: %s\n", shown.c_str(), result.message);
    return outcome == CHECK_SOUND;
  }
  if (!options.repair) return false;
  if (result.length_fault) {
    printf("%s: not repaired: a rebuild of the lists cannot mend the file length\n", shown.c_str());
    return false;
  }
  outcome = repair_folder_file(options.directory.c_str(), name.c_str(), &result);
  if (outcome == CHECK_SOUND) {
    printf("%s: repaired, %d task%s\n", shown.c_str(), result.live_tasks, result.live_tasks == 1 ? "" : "s");
    return true;
  }
  printf("%s: repair failed: %s\n", shown.c_str(), result.message);
  return false;
}

// What an entry that is not a regular file is, for its report line.
static const char *odd_entry_text(EntryKind kind) {
  switch (kind) {
    case ENTRY_DIRECTORY: return "a directory, not a folder file";
    case ENTRY_FIFO: return "a FIFO (named pipe), not a folder file";
    case ENTRY_LINK: return "a symbolic link - refused";
    default: return "not a regular file";
  }
}

static bool check_config(const Options &options, const char *name, long size) {
  char message[CHECK_MESSAGE_SIZE];
  CheckOutcome outcome = check_config_file_size(options.directory.c_str(), name, size, message, sizeof message);
  printf("%s: %s\n", name, message);
  return outcome == CHECK_SOUND;
}

// RES.DB, then CALENDAR.DB (whose chains start at the people's heads).
static bool check_people(const char *directory, bool repair) {
  struct Database {
    const char *name;
    PeopleCheckOutcome (*check)(const char *, PeopleCheck *);
    PeopleCheckOutcome (*repair)(const char *, PeopleCheck *);
  } const databases[] = {{"RES.DB", check_resource_file, repair_resource_file},
                         {"CALENDAR.DB", check_calendar_file, repair_calendar_file}};
  bool sound = true;
  for (const Database &database : databases) {
    PeopleCheck result;
    PeopleCheckOutcome outcome = database.check(directory, &result);
    // Not made yet: the program creates them at its first start.
    if (outcome == PEOPLE_MISSING) continue;
    printf("%s: %s\n", database.name, result.message);
    if (outcome == PEOPLE_DAMAGED && repair) {
      outcome = database.repair(directory, &result);
      printf("%s: %s%s\n", database.name, outcome == PEOPLE_SOUND ? "repaired, " : "repair failed: ",
             result.message);
    }
    if (outcome != PEOPLE_SOUND) sound = false;
  }
  return sound;
}

// The CalDAV sync states (NAME.SYN): readable, and beside their folder. A
// damaged one makes the next sync refuse until it is removed.
static bool check_sync_states(const char *directory) {
  bool sound = true;
  for (const std::string &file : find_files(directory, "*.SYN")) {
    std::string name = file.substr(0, file.find('.'));
    std::string shown = cp437_to_utf8(file), error;
    SyncState state;
    if (!load_sync_state(directory, name.c_str(), &state, &error)) {
      printf("%s: %s (remove it to sync the folder afresh)\n", shown.c_str(), error.c_str());
      sound = false;
    } else if (find_files(directory, (name + ".TSK").c_str()).empty()) {
      // Harmless: a folder made later under this name refuses it by its code.
      printf("%s: no folder %s.TSK beside it; left over\n", shown.c_str(), cp437_to_utf8(name).c_str());
    } else {
      printf("%s: sound, %zu tasks synced with %s\n", shown.c_str(), state.entries.size(), state.url.c_str());
    }
  }
  return sound;
}

int main(int argc, char **argv) {
  signals_ignore_file_limit();  // a repair past `ulimit -f` fails like a full disk
  Options options;
  int parsed = parse_options(argc, argv, &options);
  if (parsed == 1) {
    usage(stdout);
    return 0;
  }
  if (parsed < 0) {
    usage(stdout);
    return 2;
  }
  if (!directory_exists(options.directory.c_str())) {
    printf("worklark-check: directory '%s' does not exist\n", options.directory.c_str());
    return 2;
  }

  bool sound = true;
  std::vector<DirectoryEntry> entries = find_entries(options.directory.c_str(), "*.TSK");
  if (entries.empty()) printf("no task folders (*.TSK) in '%s'\n", options.directory.c_str());
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry &entry = entries[i];
    // Names that differ only in case on disk are one name here.
    if (i > 0 && entries[i - 1].name == entry.name && entries[i - 1].kind == entry.kind) continue;
    if (entry.kind == ENTRY_REGULAR) {
      if (!check_one_folder(options, entry.name)) sound = false;
      continue;
    }
    printf("%s: %s\n", cp437_to_utf8(entry.name).c_str(), odd_entry_text(entry.kind));
    sound = false;
  }
  if (!check_sync_states(options.directory.c_str())) sound = false;
  if (!check_config(options, "TSK.CFG", 85)) sound = false;
  if (!check_config(options, "SYS.CFG", 18)) sound = false;
  if (!check_people(options.directory.c_str(), options.repair)) sound = false;
  return sound ? 0 : 1;
}
