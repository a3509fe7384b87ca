// Export, import, copy and move as the user sees them: the forms, pick lists,
// the progress window and every message. The files and folders are changed
// by transfer_file and transfer_tagged, which say what happened.
#include "tasks/screens/transfer_commands.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/screens/quit_command.h"
#include "tasks/transfer_tagged.h"
#include "ui/key_help.h"
#include "ui/messages.h"
#include "ui/name_entry.h"
#include "ui/pick_list.h"
#include "ui/screen.h"
#include "ui/windows.h"

char export_name_value[9];

static int check_export_name(void *) { return accept_file_name(export_name_value); }

static FormField export_fields[] = {
    {3, 3, 1, export_name_value, "Name of EXPORT File (Without Ext): [________]", "export1", nullptr, nullptr,
     nullptr, nullptr, -1, -1, FIELD_STAY, FIELD_STAY, nullptr, 0},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};

FormScreen export_form = {
    12, 61, 10, 14, "Task Export", 2, 1, nullptr, check_export_name, export_fields, nullptr, nullptr,
};

// The texts of one kind of transfer between folders.
struct TransferTexts {
  const char *pick_title;
  const char *canceled;
  const char *failed;
  const char *completed;
};
static const TransferTexts COPY_TEXTS = {"Pick Folder For Copy", "Copy Canceled", "Copy Failed", "Copy Completed"};
static const TransferTexts MOVE_TEXTS = {"Pick Folder For Move", "Move Canceled", "Move Failed", "Move Completed"};

static void alert(const char *text) { show_alert(0, 10, text); }

// An alert naming a file or folder.
static void alert_named(const char *format, const char *name) {
  char text[80];
  snprintf(text, sizeof text, format, name);
  alert(text);
}

// An alert that says how many tasks arrived from a file.
static void alert_counted(const char *format, int count, const char *name) {
  char text[80];
  snprintf(text, sizeof text, format, count, name);
  alert(text);
}

// The progress window: "EXPORTING" or "IMPORTING" and the count beside it.
// The count reaches the terminal every 64 tasks, so a long transfer shows
// that it is moving without drawing every step.
static void show_count(int count, void *) {
  char text[12];
  snprintf(text, sizeof text, "%d", count);
  put_text(13, 3, text);
  if (count % 64 == 0) console_present();
}

static void open_progress(const char *text) {
  open_window(20, 10, 36, 14, 2, 1);
  put_text(3, 3, text);
  console_present();
}

static const TransferProgress PROGRESS = {show_count, nullptr};

// The folder could not be opened again after a change: the program cannot go
// on without an open folder.
static void folder_lost(TaskFolder *folder) {
  alert_named("Cannot Reopen Folder %s - WORKLARK Ends", folder->name);
  force_program_end("no task folder could be kept open");
}

int export_tagged(TaskFolder *folder, const char *directory) {
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&export_form, 1);
  set_key_help(saved_key_help);
  if (key == KEY_ESC || export_name_value[0] == ' ' || export_name_value[0] == '\0') {
    alert("Task Export Canceled");
    return 0;
  }
  char name[sizeof export_name_value];
  snprintf(name, sizeof name, "%s", export_name_value);
  trim_right(name);
  // Stored upper case, as folder names are, so that the pick list (which
  // shows upper case) and the open find the file the user named.
  upper_ascii(name);
  open_progress("EXPORTING");
  TransferOutcome outcome;
  int result = write_transfer_file(folder, directory, name, EXPORT_EXTENSION, false, TRANSFER_COPY, &PROGRESS,
                                   &outcome);
  close_window();
  if (result == TRANSFER_CANNOT_OPEN) {
    alert("Task Export Failed - Could Not Open Folder");
    return 0;
  }
  if (result != TRANSFER_OK) {
    alert_named("Task Export Failed - %s.EXP Not Written", name);
    return 0;
  }
  if (outcome.folder_empty) alert("Database Empty");
  if (outcome.tasks == 0) alert("No Tagged Tasks Found");
  return 1;
}

// Tells the user what a take-in that did not simply finish did. `source` is
// the file's name with its extension.
static void report_intake(TaskFolder *folder, int result, const char *source, int arrived) {
  switch (result) {
    case TRANSFER_OK:
    case TRANSFER_NO_FILE: break;
    case TRANSFER_DAMAGED: alert_counted("Damaged Entry - %d Tasks Taken In From %s", arrived, source); break;
    case TRANSFER_FOLDER_FULL: alert_counted("Folder Full - Only %d Tasks Taken In From %s", arrived, source); break;
    case TRANSFER_NO_NUMBER: alert("No Task Number Available - Nothing Taken In"); break;
    case TRANSFER_READ_FAILED: alert_named("Cannot Read %s - Nothing Taken In", source); break;
    case TRANSFER_NOT_CLEARED: alert_named("Tasks Taken In But %s Remains - Delete It", source); break;
    case TRANSFER_FOLDER_LOST: folder_lost(folder); break;
    case TRANSFER_CANNOT_OPEN: alert_named("Cannot Open %s - Nothing Taken In", source); break;
    case TRANSFER_MOVE_PENDING: alert_named("A Move Into %s Is Not Finished - Tasks Wait", folder->name); break;
    default: alert(DISK_WRITE_ERROR); break;
  }
}

int import_tasks(TaskFolder *folder, const char *directory) {
  char name[PICK_NAME_SIZE];
  name[0] = '\0';
  pick_file(directory, "*.exp", "Pick Folder to Import", name, "PICK_IMPORT");
  trim_right(name);
  if (!name[0]) {
    alert("Task Import Canceled");
    return 0;
  }
  open_progress("IMPORTING");
  TransferOutcome outcome;
  TransferIntake intake = {&PROGRESS, nullptr, false};
  int result = read_transfer_file(folder, directory, name, EXPORT_EXTENSION, &intake, &outcome);
  close_window();
  if (result == TRANSFER_NO_FILE || result == TRANSFER_CANNOT_OPEN) {
    alert("Task Import Failed - Could Not Open Folder");
    return 0;
  }
  char source[PICK_NAME_SIZE + 4];
  snprintf(source, sizeof source, "%s.EXP", name);
  report_intake(folder, result, source, outcome.tasks);
  if (result == TRANSFER_OK && outcome.tasks == 0) alert("No Tasks Found");
  return outcome.tasks;
}

int take_in_copy_file(TaskFolder *folder, const char *directory) {
  TransferOutcome outcome;
  int result = take_in_transfers(folder, directory, nullptr, nullptr, &outcome);
  char source[sizeof folder->name + 4];
  snprintf(source, sizeof source, "%s.CPY", folder->name);
  report_intake(folder, result, source, outcome.tasks);
  return result == TRANSFER_NO_FILE ? 0 : outcome.tasks;
}

static int transfer_with(TaskFolder *folder, const char *directory, const TransferTexts &texts, uint16_t kind) {
  char target[PICK_NAME_SIZE];
  target[0] = '\0';
  pick_file(directory, "*.TSK", texts.pick_title, target, "PICK_XFER");
  trim_right(target);
  if (!target[0]) {
    alert(texts.canceled);
    return 0;
  }
  TransferOutcome outcome;
  int result = transfer_tagged(folder, directory, target, kind, &outcome);
  switch (result) {
    case TRANSFER_OK: alert(texts.completed); return 1;
    case TRANSFER_CANNOT_OPEN: alert(texts.failed); return 0;
    case TRANSFER_TARGET_HELD: alert_named("Folder %s Is In Use By Another Copy", target); return 0;
    case TRANSFER_FOLDER_LOST: folder_lost(folder); return 0;
    case TRANSFER_WRITE_FAILED: alert(texts.failed); return 0;
    case TRANSFER_NOT_UNDONE: alert_named("Transfer Failed And Not Undone - Check %s.CPY", target); return 0;
    case TRANSFER_MOVE_PENDING: alert("Move Failed - An Earlier Move Is Not Finished"); return 0;
    default: {
      // Into the open folder, part of its NAME.CPY arrived.
      char source[sizeof folder->name + 4];
      snprintf(source, sizeof source, "%s.CPY", folder->name);
      report_intake(folder, result, source, outcome.tasks);
      return 0;
    }
  }
}

int copy_tagged(TaskFolder *folder, const char *directory) {
  return transfer_with(folder, directory, COPY_TEXTS, TRANSFER_COPY);
}
int move_tagged(TaskFolder *folder, const char *directory) {
  return transfer_with(folder, directory, MOVE_TEXTS, TRANSFER_MOVE);
}
