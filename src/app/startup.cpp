// Start-up and shut-down of the full-screen program, in a fixed order: a
// data directory that another copy is using ends the start before anything
// is shown; then the screen, the title screen, the title line and the menu
// frame, the calendar, the resource database, the settings ("Time:" drawn
// once they are loaded) and the default folder; the main menu runs until
// Quit (or a stop signal), and everything is closed again in the reverse
// order, each file writing back what it holds.
#include "app/startup.h"

#include <cstdio>

#include "app/main_menu.h"
#include "app/title_screen.h"
#include "config/config_files.h"
#include "people/screens/calendar_questions.h"
#include "people/resources.h"
#include "reports/screens/report_destination.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "store/file_names.h"
#include "tasks/screens/quit_command.h"
#include "tasks/screens/transfer_commands.h"
#include "tasks/task_folder.h"
#include "tasks/task_state.h"
#include "ui/dialer.h"
#include "ui/form.h"
#include "ui/help_viewer.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

const char *startup_failure = nullptr;

namespace {

const char INVALID_DATE[] = "Invalid System Date";
const char CALENDAR_DAMAGED[] = "Cannot Open Calendar - File Damaged Or Disk Error";
const char DATA_IN_USE[] = "Data Directory In Use By Another Copy";
const char SETTINGS_UNREADABLE[] = "Cannot Read TSK.CFG - File Locked Or Unreadable";

// What start-up and shut-down found that decides how the run ends.
struct RunEnd {
  // A write-back at shut-down failed.
  bool write_back_failed = false;
  // Start-up could not save the settings or the counters (a first start on a
  // full disk): the run goes on with them in memory, but ends with the
  // not-saved status so that a script sees they are missing.
  bool settings_not_saved = false;
};

// The double frame around the menu bar (row 3) and its description (row 4).
void draw_menu_frame() {
  set_menu_bar_row(3);
  set_prompt_row(25);
  set_frame_style(2);
  draw_frame(1, 2, SCREEN_COLUMNS, 5);
  set_frame_style(1);
  set_explode(1);
}

void fail(const char *text) {
  if (!startup_failure) startup_failure = text;
  show_alert(0, 10, text);
}

// The alert for data file NAME.EXT of `directory` when a symbolic link
// stands in its place (refused, never followed), else `text`.
const char *unless_link(const char *directory, const char *name, const char *extension, const char *text) {
  static char refused[80];
  char file[16];
  snprintf(file, sizeof file, "%s.%s", name, extension);
  if (!file_is_link(directory, file)) return text;
  snprintf(refused, sizeof refused, "Cannot Open %s - Is A Symbolic Link - Refused", file);
  return refused;
}

// Why INBASKET can be neither opened nor created.
const char *folder_failure_text(const Session &session) {
  static char text[80];
  if (session.folder.open_failure == OPEN_FAILED_HELD) {
    snprintf(text, sizeof text, "Cannot Open Folder %s - In Use By Another Copy", DEFAULT_FOLDER);
  } else {
    char pattern[16];
    snprintf(pattern, sizeof pattern, "%s.%s", DEFAULT_FOLDER, FOLDER_EXTENSION);
    if (!find_files(session.directory, pattern).empty())
      snprintf(text, sizeof text, "Cannot Open Folder %s - File Damaged Or Unreadable", DEFAULT_FOLDER);
    else
      snprintf(text, sizeof text, "Cannot Create Folder %s - Disk Error", DEFAULT_FOLDER);
  }
  return text;
}

void flush_after_command(void *context) { flush_open_files(*static_cast<Session *>(context)); }

void note_close(RunEnd *end, int result) {
  if (result != 0) end->write_back_failed = true;
}

bool stopping() { return shutdown_requested || stop_signal_received(); }

// The date, then INBASKET, opened or created with a new folder code, shown
// on the title line. 0 or -1.
int open_inbasket(Session &s) {
  stored_today(s.today);
  FolderCodeSource codes{s.directory, s.settings};
  if (task_folder_open_or_create(&s.folder, s.directory, DEFAULT_FOLDER, take_folder_code_from, &codes) != 0)
    return -1;
  s.folder.current_record = 0;
  show_open_folder_title(s);
  return 0;
}

// The resource database, the settings, the default folder and the menu;
// then the folder and the database closed again, what failed noted in `end`.
void open_and_run(Session &session, CalendarOpenResult calendar, RunEnd *end) {
  const char *directory = session.directory;
  const char *message = resource_open(&session.resources, directory);
  if (message) {
    fail(unless_link(directory, RESOURCE_NAME, RESOURCE_EXTENSION, message));
    return;
  }
  ConfigLoad settings = load_configuration(directory, session.settings);
  show_time_label();
  if (settings == CONFIG_NOT_SAVED) {
    end->settings_not_saved = true;
    show_alert(0, 10, SETTINGS_NOT_SAVED);
  }
  if (settings == CONFIG_UNREADABLE) {
    // Its defaults in memory would hand out folder codes already in use.
    fail(unless_link(directory, "TSK", "CFG", SETTINGS_UNREADABLE));
  } else if (open_inbasket(session) != 0) {
    fail(unless_link(directory, DEFAULT_FOLDER, FOLDER_EXTENSION, folder_failure_text(session)));
  } else if (calendar == CALENDAR_OPENED) {
    // Tasks copied or moved to INBASKET while no program had it open arrive
    // now, as at every other opening of a folder.
    take_in_copy_file(&session.folder, directory);
    after_menu_command = flush_after_command;
    run_menu_bar(main_menu, &session);
    after_menu_command = nullptr;
  } else {
    fail(calendar == CALENDAR_INVALID_DATE
             ? INVALID_DATE
             : unless_link(directory, CALENDAR_NAME, CALENDAR_EXTENSION, CALENDAR_DAMAGED));
  }
  note_close(end, task_folder_close(&session.folder));
  note_close(end, resource_close(&session.resources));
}

// Every window closed, the screen handed back.
void close_screen() {
  while (top_window) close_window();
  shutdown_screen();
  set_cursor_shape(CURSOR_NORMAL);
  con_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
  con_textattr(0x0E);
  con_clrscr();
  console_present();
  console_close();
  help_viewer = nullptr;
}

// The calendar is held for the whole run, so a calendar that another process
// holds means another copy is working on this data directory. Asked before
// the screen is taken, so that such a start ends at once; the calendar's own
// open still catches a copy that starts in between.
bool data_directory_in_use(const char *directory) {
  int fd = open_data_file(directory, CALENDAR_NAME, CALENDAR_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return false;
  }
  return file_last_failure() == OPEN_FAILED_HELD;
}

int refuse_data_in_use(const char *directory) {
  fprintf(stderr, "WORKLARK: the data directory \"%s\" is in use by another copy of the program.\n", directory);
  return EXIT_START_FAILED;
}

void print_closing_lines(const char *directory) {
  printf("WORKLARK has ended.\n");
  printf("Your folders, personnel and calendars are in: %s\n", directory);
  printf("Start it again with the same options to go on working.\n");
  fflush(stdout);
}

}  // namespace

void show_open_folder_title(const Session &s) { show_folder_title(s.folder.display_name); }

int flush_open_files(Session &s) {
  bool failed = false;
  if (task_folder_flush(&s.folder) != 0) failed = true;
  if (calendar_flush(&s.calendar) != 0) failed = true;
  if (resource_flush(&s.resources) != 0) failed = true;
  if (failed) show_alert(0, 10, DISK_WRITE_ERROR);
  return failed ? -1 : 0;
}

// The options that shape report bytes: -Q (line feeds alone), -Z (no
// printer test), -X (headings underlined with "-" instead of 196).
ReportSettings report_settings_of(const Options &opts) {
  ReportSettings settings;
  settings.carriage_returns = opts.carriage_return_rule;
  settings.printer_test = opts.printer_test;
  settings.underline_char = opts.underline_with_dash ? '-' : static_cast<char>(0xC4);
  settings.systems_label = opts.systems_label;
  return settings;
}

int run_program(const Options &opts, const char *directory, ConsoleBackend backend) {
  startup_failure = nullptr;
  forced_end_reason = nullptr;
  shutdown_requested = 0;
  Session session{};
  RunEnd end;
  task_folder_init(&session.folder);
  session.directory = directory;

  if (data_directory_in_use(directory)) {
    startup_failure = DATA_IN_USE;
    return refuse_data_in_use(directory);
  }
  // The stop signals stand in for the break and critical-error hooks: they
  // end the program in order instead of killing it.
  if (backend == CONSOLE_TERMINAL) signals_install();
  if (console_open(backend, opts.mouse_enabled != 0) != 0) {
    fprintf(stderr, "%s\n", console_error());
    return EXIT_START_FAILED;
  }
  init_screen(opts.display_mode, 1, 0xB0, opts.mouse_enabled);
  clock_delay_ms(10);
  set_enter_mode(opts.enter_mode);
  copy_bounded(session.systems_label, opts.systems_label, sizeof session.systems_label);
  session.report_settings = report_settings_of(opts);
  help_open(directory, HELP_FILE_NAME);
  // The modem strings are the configuration's own fields, read at each dial.
  dialer_init(opts.modem_port, session.settings->primary_dialing_prefix, session.settings->secondary_dialing_prefix,
              session.settings->hangup_sequence);
  mouse_move_to(5, 12);
  mouse_show();
  if (title_screen_hook) title_screen_hook();
  set_key_help(KEY_HELP_MENU);
  draw_title_line();
  draw_menu_frame();

  // A stop signal during the title screen: nothing has been opened yet.
  bool in_use = false;
  if (!stopping()) {
    session.date = clock_today();
    CalendarOpenResult calendar = calendar_start(&session.calendar, directory, session.date.year);
    if (calendar == CALENDAR_IN_USE) {
      // Another copy runs on this data directory: no file is touched.
      in_use = true;
      startup_failure = DATA_IN_USE;
    } else {
      // A stop signal during the first start's weekend question ends the
      // run here, as a normal end: nothing further is opened or created.
      if (!stopping()) open_and_run(session, calendar, &end);
      note_close(&end, calendar_close(&session.calendar));
    }
  }
  dialer_shutdown();
  help_close();
  if (end.write_back_failed) show_alert(0, 10, DISK_WRITE_ERROR);
  close_screen();

  if (in_use) return refuse_data_in_use(directory);
  print_closing_lines(directory);
  if (startup_failure) {
    fprintf(stderr, "WORKLARK: %s.\n", startup_failure);
    return EXIT_START_FAILED;
  }
  if (end.settings_not_saved) fprintf(stderr, "WORKLARK: %s.\n", SETTINGS_NOT_SAVED);
  if (end.write_back_failed)
    fprintf(stderr, "WORKLARK: some changes could not be written back to %s.\n", directory);
  if (end.settings_not_saved || end.write_back_failed) return EXIT_NOT_SAVED;
  if (forced_end_reason) {
    fprintf(stderr, "WORKLARK: %s.\n", forced_end_reason);
    return EXIT_FORCED_END;
  }
  return EXIT_NORMAL;
}

int run_full_screen(const Options &opts, const char *directory) {
  return run_program(opts, directory, CONSOLE_TERMINAL);
}
