// worklark-check: checks every task folder of a data directory (file length,
// task count, the seven sorted lists), the sizes of TSK.CFG and SYS.CFG,
// the resource list of RES.DB and the chains of CALENDAR.DB, and reports a
// NAME.TSK that is not a regular file (a directory, a FIFO, a symbolic link:
// never followed); with --repair it rebuilds the lists of damaged folders,
// sets half-made ones aside (renamed, never deleted) and mends the people's
// files. It reports scratch copies that a stopped program left (NAME.TT$,
// NAME.CP$ ...) and that no running program holds, and moves cut short
// (NAME.MOV) and take-ins (NAME.TKI); --repair removes the copies and has
// the moves and take-ins settled.
// Exit status: 0 all sound, 1 something is wrong, 2 usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "people/people_check.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "platform/version.h"
#include "sync/sync_state.h"
#include "tasks/folder_check.h"
#include "store/file_names.h"
#include "tasks/move_intent.h"
#include "tasks/stale_scratch.h"
#include "tasks/take_in_record.h"
#include "tasks/task_change_record.h"
#include "tasks/task_folder.h"

static void usage(FILE *out) {
  fprintf(out,
          "usage: worklark-check [-D dir] [--repair]\n"
          "       worklark-check --help | --version\n"
          "  -D dir     the data directory (default: the current directory)\n"
          "  --repair   rebuild the sorted lists and task count of damaged folders,\n"
          "             set half-made folders aside as NAME.BAD (or NAME.B01 ...),\n"
          "             remove scratch copies left by a stopped program,\n"
          "             finish moves and take-ins that were cut short\n");
}

struct Options {
  std::string directory = ".";
  bool repair = false;
};

// 0, 1 when --help was asked for, 2 for --version, -1 on a usage error
// (message printed).
static int parse_options(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "--repair") == 0) {
      options->repair = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      return 1;
    } else if (strcmp(arg, "--version") == 0) {
      return 2;
    } else if ((arg[0] == '-') && (arg[1] == 'D' || arg[1] == 'd')) {
      if (arg[2] != '\0') {
        options->directory = arg + 2;
      } else if (i + 1 < argc) {
        options->directory = argv[++i];
      } else {
        fprintf(stderr, "worklark-check: -D needs a directory\n");
        return -1;
      }
    } else {
      fprintf(stderr, "worklark-check: unknown option '%s'\n", arg);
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

// A repair gives a person without a chain of its own one from today's year.
static PeopleCheckOutcome repair_calendar_this_year(const char *directory, PeopleCheck *result) {
  return repair_calendar_file(directory, clock_today().year, result);
}

// RES.DB, then CALENDAR.DB (whose chains start at the people's heads).
static bool check_people(const char *directory, bool repair) {
  struct Database {
    const char *name;
    PeopleCheckOutcome (*check)(const char *, PeopleCheck *);
    PeopleCheckOutcome (*repair)(const char *, PeopleCheck *);
  } const databases[] = {{"RES.DB", check_resource_file, repair_resource_file},
                         {"CALENDAR.DB", check_calendar_file, repair_calendar_this_year}};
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

// A scratch copy is left over, not damage: it is reported (and removed with
// --repair) without making the data unsound.
static void check_scratch_copies(const Options &options) {
  const char *directory = options.directory.c_str();
  for (const std::string &file : find_stale_scratch(directory)) {
    std::string shown = cp437_to_utf8(file);
    if (!options.repair) {
      printf("%s: scratch copy left by a stopped program; --repair removes it\n", shown.c_str());
    } else if (remove_scratch_file(directory, file) == 0) {
      printf("%s: scratch copy left by a stopped program, removed\n", shown.c_str());
    } else {
      printf("%s: scratch copy left by a stopped program, could not be removed\n", shown.c_str());
    }
  }
}

// A move cut short is finished (or dropped) by the next open of either
// folder: --repair opens its source (or its target, when the source is gone)
// to have it done now. Reported, not a fault.
static void check_recorded_moves(const Options &options) {
  const char *directory = options.directory.c_str();
  for (const MoveIntent &move : recorded_moves(directory)) {
    std::string source = cp437_to_utf8(move.head.source), target = cp437_to_utf8(move.head.target);
    printf("%s.MOV: a move of %u task%s from %s to %s is not finished", source.c_str(), move.head.count,
           move.head.count == 1 ? "" : "s", source.c_str(), target.c_str());
    if (!options.repair) {
      printf("; the next open of either folder (or --repair) finishes it\n");
      continue;
    }
    TaskFolder folder;
    task_folder_init(&folder);
    if (task_folder_open(&folder, directory, move.head.source) != 0)
      task_folder_open(&folder, directory, move.head.target);
    task_folder_close(&folder);
    int fd = open_data_file(directory, move.head.source, MOVE_EXTENSION, OPEN_READ);
    if (fd >= 0) file_close(fd);
    printf(fd < 0 ? "; finished\n" : "; still not finished (a folder is in use)\n");
  }
}

// Has the record NAME.`extension` of folder `name` settled by opening the
// folder, as every program's open does, and ends the report line.
static void settle_by_opening(const char *directory, const std::string &name, const char *extension) {
  TaskFolder folder;
  task_folder_init(&folder);
  bool opened = task_folder_open(&folder, directory, name.c_str()) == 0;
  task_folder_close(&folder);
  // A record without its folder has nothing left to settle.
  if (!opened && folder.open_failure == OPEN_FAILED_MISSING) delete_data_file(directory, name.c_str(), extension);
  int fd = open_data_file(directory, name.c_str(), extension, OPEN_READ);
  if (fd >= 0) file_close(fd);
  printf(fd < 0 ? "; settled\n" : "; still not settled (the folder is in use)\n");
}

// What a take-in record of folder `name` stands for, told from the folder
// opened read only: 1 its tasks arrived (NAME.CPY still holds them), 0 they
// did not (NAME.CPY waits), -1 the folder cannot be opened or read now, -2
// there is no such folder.
static int recorded_take_in_state(const char *directory, const char *name) {
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open_read_only(&folder, directory, name) != 0)
    return folder.open_failure == OPEN_FAILED_MISSING ? -2 : -1;
  TakeInRecord record;
  int recorded = take_in_recorded(directory, name, folder.file->fd, &record);
  task_folder_close(&folder);
  return recorded;
}

// A take-in cut short between its two changes is settled by the next open
// of its folder: --repair opens it to have that done now. Reported, not a
// fault.
static void check_recorded_take_ins(const Options &options) {
  const char *directory = options.directory.c_str();
  for (const std::string &file : find_files(directory, "*.TKI")) {
    std::string name = file.substr(0, file.find('.'));
    std::string shown = cp437_to_utf8(name);
    int state = recorded_take_in_state(directory, name.c_str());
    if (state == 1)
      printf("%s.TKI: a take-in of %s.CPY was cut short after its tasks arrived", shown.c_str(), shown.c_str());
    else if (state == 0)
      printf("%s.TKI: left by a take-in of %s.CPY that did not finish; its tasks still wait", shown.c_str(),
             shown.c_str());
    else if (state == -2)
      printf("%s.TKI: left by a take-in into a folder that is gone", shown.c_str());
    else
      printf("%s.TKI: a take-in of %s.CPY is recorded; its folder cannot be read now", shown.c_str(), shown.c_str());
    if (!options.repair) {
      printf("; the next open of %s (or --repair) settles it\n", shown.c_str());
      continue;
    }
    settle_by_opening(directory, name, TAKE_IN_EXTENSION);
  }
}

// A change made in place and cut short (NAME.EDT) leaves its folder's lists
// or count unsound until the next open settles it: --repair opens the
// folder to have that done before the folders are checked.
static void check_recorded_changes(const Options &options) {
  const char *directory = options.directory.c_str();
  for (const std::string &file : find_files(directory, "*.EDT")) {
    std::string name = file.substr(0, file.find('.'));
    std::string shown = cp437_to_utf8(name);
    printf("%s.EDT: a change to %s was cut short", shown.c_str(), shown.c_str());
    if (!options.repair) {
      printf("; the next open of %s (or --repair) settles it\n", shown.c_str());
      continue;
    }
    settle_by_opening(directory, name, CHANGE_EXTENSION);
  }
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
  if (parsed == 2) return print_version("worklark-check");
  if (parsed < 0) {
    usage(stderr);
    return 2;
  }
  if (!directory_exists(options.directory.c_str())) {
    fprintf(stderr, "worklark-check: directory '%s' does not exist\n", options.directory.c_str());
    return 2;
  }

  bool sound = true;
  if (options.repair) check_recorded_changes(options);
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
  if (!options.repair) check_recorded_changes(options);
  check_recorded_moves(options);
  check_recorded_take_ins(options);
  check_scratch_copies(options);
  if (!check_sync_states(options.directory.c_str())) sound = false;
  if (!check_config(options, "TSK.CFG", 85)) sound = false;
  if (!check_config(options, "SYS.CFG", 18)) sound = false;
  if (!check_people(options.directory.c_str(), options.repair)) sound = false;
  return sound ? 0 : 1;
}
