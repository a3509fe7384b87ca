// Folder management: creating, selecting and deleting task folders.
//
// Invariant: from start-up to shut-down exactly one folder is open in the
// program's folder handle, and its name and header belong to it. A switch therefore writes the
// open folder back first, makes sure the new folder can exist (Create makes
// its file before anything is closed), and when the new folder still cannot
// be opened, opens the previous one again under its own name.
#include "tasks/screens/folder_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/screens/quit_command.h"
#include "tasks/screens/task_editing.h"
#include "tasks/screens/transfer_commands.h"
#include "tasks/task_folder.h"
#include "ui/key_help.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/name_entry.h"
#include "ui/pick_list.h"

constexpr int FOLDER_NAME_LENGTH = 8;

static const char DEFAULT_FOLDER[] = "INBASKET";

char folder_create_value[9];

// The form refuses a name with characters a file name cannot carry.
static int check_new_folder_name(void *) { return accept_file_name(folder_create_value); }

static FormField folder_create_fields[] = {
    {3, 3, 1, folder_create_value, "Folder to Create (without ext): [^^^^^^^^]", "qhelp1", nullptr, nullptr,
     nullptr, nullptr, -1, -1, FIELD_STAY, FIELD_STAY, nullptr, 0},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};

FormScreen folder_create_form = {
    12, 63, 10, 14, "Folder Create", 2, 1, nullptr, check_new_folder_name, folder_create_fields, nullptr, nullptr,
};

static void show_alert_f(const char *format, const char *name) {
  char text[80];
  snprintf(text, sizeof text, format, name);
  show_alert(0, 10, text);
}

// Writes the open folder back before it is closed: a folder whose changes
// cannot be written stays open, so nothing in its cache is lost. 0 or -1.
static int write_back_open_folder(TaskFolder *folder) {
  if (task_folder_flush(folder) == 0) return 0;
  show_alert(0, 10, DISK_WRITE_ERROR);
  return -1;
}

// Another program may read the folder for a moment (a check): it is waited
// for rather than ending the program.
constexpr long REOPEN_WAIT_MS = 3000;

void reopen_folder_or_end(TaskFolder *folder, const char *directory, const char *previous) {
  if (task_folder_reopen(folder, directory, previous, REOPEN_WAIT_MS) == 0) return;
  show_alert_f("Cannot Reopen Folder %s - WORKLARK Ends", previous);
  force_program_end("no task folder could be kept open");
}

// Closes the open folder and opens `name` in its place (the open folder has
// been written back). 0; or -1 after an alert naming the folder, with the
// previous folder open again.
static int switch_to_folder(TaskFolder *folder, const char *directory, const char *name) {
  char previous[sizeof folder->name];
  snprintf(previous, sizeof previous, "%s", folder->name);
  if (task_folder_close(folder) != 0) show_alert(0, 10, DISK_WRITE_ERROR);
  task_folder_set_name(folder, name);
  if (strlen(name) <= FOLDER_NAME_LENGTH && task_folder_open(folder, directory, name) == 0) return 0;
  char shown[sizeof folder->name];
  snprintf(shown, sizeof shown, "%s", folder->name);
  if (folder->open_failure == OPEN_FAILED_HELD)
    show_alert_f("Folder %s Is In Use By Another Copy", shown);
  else if (folder->open_failure == OPEN_FAILED_LINK)
    show_alert_f("Folder %s Is A Symbolic Link - Refused", shown);
  else
    show_alert_f("Cannot Open Folder %s", shown);
  reopen_folder_or_end(folder, directory, previous);
  return -1;
}

// A folder of that name is there: its file opens, or exists but another
// copy holds it. Names resolve without regard to case, as opening does.
static bool folder_exists(const char *directory, const char *name) {
  int fd = open_data_file(directory, name, FOLDER_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return true;
  }
  return file_last_failure() == OPEN_FAILED_HELD;
}

// Makes the new folder `name` and opens it in place of the open folder.
// 1 when another file is open in `folder` afterwards.
static int make_new_folder(TaskFolder *folder, const char *directory, ConfigRecord *settings, const char *name) {
  if (folder_exists(directory, name)) {
    show_alert(0, 10, "Folder Already Exists");
    return 0;
  }
  if (write_back_open_folder(folder) != 0) return 0;
  // A code whose taking could not be saved would be handed out again at the
  // next start: nothing is created with it.
  char code[4];
  if (take_folder_code(directory, settings, code) != 0) {
    show_alert(0, 10, SETTINGS_NOT_SAVED);
    return 0;
  }
  if (task_folder_create(directory, name, code) != 0) {
    show_alert_f("Could Not Create Folder %s", name);
    return 0;
  }
  if (switch_to_folder(folder, directory, name) != 0) return 1;
  flash_message(0, 10, "New Folder Created");
  folder->current_record = 0;
  return 1;
}

int create_folder(TaskFolder *folder, const char *directory, ConfigRecord *settings, int, int) {
  int switched = 0;
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&folder_create_form, 1);
  if (key == KEY_ESC || folder_create_value[0] == ' ') {
    show_alert(0, 10, "Folder Create Canceled");
  } else {
    char name[sizeof folder_create_value];
    snprintf(name, sizeof name, "%s", folder_create_value);
    trim_right(name);
    switched = make_new_folder(folder, directory, settings, name);
  }
  set_key_help(saved_key_help);
  return switched;
}

// Picks a folder file of `directory`; its base name goes to `name`
// (PICK_NAME_SIZE bytes), empty when the user cancelled or there is none.
static void pick_folder(const char *directory, const char *title, const char *help_id, char *name) {
  name[0] = '\0';
  pick_file(directory, "*.TSK", title, name, help_id);
  trim_right(name);
}

int select_folder(TaskFolder *folder, const char *directory, int, int) {
  char name[PICK_NAME_SIZE];
  pick_folder(directory, "Pick A Task Folder", "PICK_SELECT", name);
  if (!name[0]) return 0;
  if (write_back_open_folder(folder) != 0) return 0;
  if (switch_to_folder(folder, directory, name) != 0) return 1;
  folder->current_record = 0;
  flash_message(0, 10, "Folder Opened");
  // Tasks copied or moved here while the folder was closed arrive now.
  take_in_copy_file(folder, directory);
  return 1;
}

enum HeaderRead { HEADER_READ, HEADER_UNREADABLE, HEADER_DAMAGED };

// Reads the 8-byte header of a folder file that is not open: unreadable when
// the file cannot be opened (held, missing), damaged when it opens but does
// not hold a whole header (a half-made folder).
static HeaderRead read_folder_header(const char *directory, const char *name, FolderHeader *header) {
  int fd = open_data_file(directory, name, FOLDER_EXTENSION, OPEN_UPDATE);
  if (fd < 0) return HEADER_UNREADABLE;
  long got = file_read(fd, header, sizeof *header);
  file_close(fd);
  return got == static_cast<long>(sizeof *header) ? HEADER_READ : HEADER_DAMAGED;
}

// A damaged folder holds no task that could be told apart, so the user may
// remove it after a second question; its memos cannot be found without the
// folder code and stay.
static bool confirm_damaged_delete(const char *name) {
  char question[80];
  snprintf(question, sizeof question, "Folder %s Is Damaged - Delete It Anyway", name);
  return ask_yes_no(20, 10, question) != 0;
}

// Folder codes are three letters; anything else (a damaged header) must
// never become a file pattern such as "*.MMO" that matches other folders'
// memos.
static bool valid_folder_code(const char *code) {
  for (int i = 0; i < 3; ++i)
    if (code[i] < 'A' || code[i] > 'Z') return false;
  return true;
}

// Deletes the memo files left by the folder with this code (its defaults
// memo and any memo a deleted task left behind); those that stay are said.
static void delete_folder_memos(const char *directory, const char *code) {
  std::string pattern = std::string(code, 3) + "*." + MEMO_EXTENSION;
  int left = 0;
  for (const std::string &found : find_files(directory, pattern.c_str())) {
    std::string base = found.substr(0, found.find_first_of(". "));
    if (delete_data_file(directory, base.c_str(), MEMO_EXTENSION) != 0 &&
        file_last_failure() != OPEN_FAILED_MISSING)
      ++left;
  }
  if (left) show_memo_not_deleted(left);
}

static void delete_folder_named(const char *directory, const char *name) {
  FolderHeader header;
  HeaderRead read = read_folder_header(directory, name, &header);
  if (read == HEADER_UNREADABLE) {
    show_alert_f("Cannot Read Folder %s - Not Deleted", name);
    return;
  }
  if (read == HEADER_DAMAGED) {
    if (!confirm_damaged_delete(name)) {
      show_alert(0, 10, "Task Folder Deletion Canceled");
      return;
    }
  } else if (header.task_count != 0) {
    show_alert(0, 10, "Folder is NOT Empty, Cannot Delete");
    return;
  }
  if (delete_data_file(directory, name, FOLDER_EXTENSION) != 0) {
    show_alert_f("Could Not Delete Folder %s", name);
    return;
  }
  if (read == HEADER_READ && valid_folder_code(header.folder_code)) delete_folder_memos(directory, header.folder_code);
  // The CalDAV sync state of the folder goes with it: kept, it would make a
  // new folder of this name delete the collection's tasks at its first sync.
  delete_data_file(directory, name, "SYN");
}

int delete_folder(TaskFolder *folder, const char *directory, int, int) {
  char name[PICK_NAME_SIZE];
  pick_folder(directory, "Pick Folder to Delete", "PICK_DELETE", name);
  if (!name[0]) {
    show_alert(0, 10, "Task Folder Deletion Canceled");
  } else if (compare_nocase(name, folder->name) == 0) {
    show_alert(0, 10, "Cannot Delete Opened Task Folder");
  } else if (compare_nocase(name, DEFAULT_FOLDER) == 0) {
    show_alert(0, 10, "Cannot Delete INBASKET");
  } else if (!ask_yes_no(20, 10, "Proceed With Task Folder Deletion")) {
    show_alert(0, 10, "Task Folder Deletion Canceled");
  } else {
    delete_folder_named(directory, name);
  }
  return 0;
}
