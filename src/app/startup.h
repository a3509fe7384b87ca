// Start-up, the main menu loop and shut-down of the full-screen program.
#pragma once
#include "app/command_line.h"
#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "reports/report_output.h"
#include "platform/console.h"
#include "tasks/task_folder.h"

// Exit statuses of the full-screen program.
constexpr int EXIT_NORMAL = 0;         // Quit, or a stop signal, with every file written back
constexpr int EXIT_START_FAILED = 1;   // no terminal, data in use, a file that cannot be opened
constexpr int EXIT_NOT_SAVED = 3;      // a write-back at the end failed, or start-up could not save the settings
constexpr int EXIT_FORCED_END = 4;     // ended because no task folder could be kept open

constexpr const char *DEFAULT_FOLDER = "INBASKET";

// The report settings the options ask for.
ReportSettings report_settings_of(const Options &opts);
// Runs the full-screen program with the parsed options on the data
// directory `directory`; returns the exit status.
int run_full_screen(const Options &options, const char *directory);
// The same on a chosen console backend (tests run it on the memory console).
int run_program(const Options &options, const char *directory, ConsoleBackend backend);

// Why the last run ended before the menu (the alert it showed, or that the
// data directory is in use), or null.
extern const char *startup_failure;

// What the running program holds for its commands, the context of every
// main-menu command: the one open task folder,
// the calendar, the resource database, and the date taken at start-up (as a date, and stored,
// MMDDYY).
struct Session {
  TaskFolder folder;
  CalendarFile calendar;
  ResourceDatabase resources;
  ClockDate date;
  char today[7];
  char systems_label[17];  // names the systems field on the task screens (-S)
  ConfigRecord configuration;  // TSK.CFG as loaded at start-up
  ConfigRecord *settings = &configuration;  // the settings the commands change
  ReportSettings report_settings;  // the reports' command-line options
  const char *directory = nullptr;  // the data directory: every file of the run is in it
};

// Shows the open folder's name on the title line.
void show_open_folder_title(const Session &session);

// Writes back and syncs the open folder, the calendar and the resource
// database now; a failure is shown as "Disk Write Error - Changes Not
// Saved". 0 or -1. The menu bar calls it after every command.
int flush_open_files(Session &session);
