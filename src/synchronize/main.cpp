// worklark-sync: two-way sync of one task folder with one CalDAV task
// collection. Credentials come from ~/.netrc (or the file of --netrc), never
// from the command line.
#include <cstdio>
#include <ctime>
#include <string>

#include "openformats/program_args.h"
#include "platform/cp437.h"
#include "sync/sync_run.h"

static const char PROGRAM[] = "worklark-sync";

static void usage(FILE *out) {
  fprintf(out,
          "usage: worklark-sync [-D dir] [--netrc FILE] FOLDER URL\n"
          "       worklark-sync --help | --version\n"
          "  -D dir        the data directory (default: the current directory)\n"
          "  --netrc FILE  the credentials file (default: ~/.netrc)\n"
          "  FOLDER        the task folder to sync\n"
          "  URL           the CalDAV task collection (https://, or http:// to this machine)\n");
}

struct Options {
  std::string directory = ".";
  std::string netrc;
  std::string folder;
  std::string url;
};

// --netrc FILE.
static ArgumentUse sync_option(void *to, int argc, char **argv, int *i) {
  if (!is_long_option(argv[*i], "--netrc")) return ARGUMENT_OTHER;
  const char *value = option_value(PROGRAM, argc, argv, i, 7);
  if (!value) return ARGUMENT_REFUSED;
  static_cast<Options *>(to)->netrc = value;
  return ARGUMENT_TAKEN;
}

// 0, 1 for --help, 2 for --version, -1 on a usage error (message printed).
static int parse_options(int argc, char **argv, Options *options) {
  // The line holds pointers into `options`, so parsing fills the directory and the two positional
  // arguments, folder then URL, in place.
  ProgramLine line{PROGRAM, &options->directory, sync_option, options, {&options->folder, &options->url},
                   "one folder and one URL only", "a FOLDER and a URL are needed"};
  return parse_program_line(line, argc, argv);
}

// Notes come first, then one summary line with the server's counts before the folder's. One
// conflict prints as "1 conflict", none as "0 conflicts".
static void print_report(const SyncReport &report, const std::string &shown) {
  for (const std::string &line : report.notes) printf("%s\n", line.c_str());
  printf("%s: %d sent new, %d sent changed, %d deleted on the server; %d new, %d changed here; %d conflict%s\n",
         shown.c_str(), report.uploaded, report.sent, report.deleted, report.downloaded, report.received,
         report.conflicts, report.conflicts == 1 ? "" : "s");
}

// Arguments, folder name and session are settled before the folder is opened, so a failure in any
// of them ends the program without the folder having been touched.
int main(int argc, char **argv) {
  Options options;
  int parsed = parse_options(argc, argv, &options);
  if (parsed != 0) return options_outcome(PROGRAM, parsed, usage);
  std::string name = folder_in_directory(PROGRAM, options.directory, options.folder);
  if (name.empty()) return EXIT_USAGE;
  // Only for messages: the file functions and run_sync get `name` in its original encoding.
  std::string shown = cp437_to_utf8(name);

  DavSession session;
  std::string error;
  if (!session.open(options.url, options.netrc, &error)) {
    fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
    return EXIT_USAGE;
  }
  // The folder stays open, and so held, for the whole run.
  TaskFolder folder;
  task_folder_init(&folder);
  if (task_folder_open(&folder, options.directory.c_str(), name.c_str()) != 0) {
    fprintf(stderr, "%s: folder %s: %s; nothing synced\n", PROGRAM, shown.c_str(), folder_refusal(folder.open_failure));
    return EXIT_REFUSED;
  }
  SyncReport report;
  SyncOutcome outcome = run_sync(&folder, options.directory.c_str(), name.c_str(), &session,
                                 static_cast<long long>(time(nullptr)), &report);
  // Closed before the outcome is looked at, so that each path after the run releases the folder
  // and a failed close can still change the exit code.
  bool closed = task_folder_close(&folder) == 0;
  if (outcome == SYNC_REFUSED) {
    fprintf(stderr, "%s: %s; nothing synced\n", PROGRAM, report.failure.c_str());
    return EXIT_REFUSED;
  }
  // Printed for an incomplete run as well, since the changes it counts were made.
  print_report(report, shown);
  // A failed close counts as stopped part-way even when run_sync completed. report.failure is
  // empty in that case, so the message is chosen by `closed` and names the folder instead.
  if (outcome == SYNC_INCOMPLETE || !closed) {
    fprintf(stderr, "%s: %s; the sync stopped part-way, run it again to complete it\n", PROGRAM,
            closed ? report.failure.c_str() : "the folder could not be written back");
    return EXIT_REFUSED;
  }
  return EXIT_DONE;
}
