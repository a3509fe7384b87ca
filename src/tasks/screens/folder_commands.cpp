// Folder management: creating, selecting and deleting task folders.
//
// Invariant: from start-up to shut-down exactly one folder is open, and
// folder_name and folder_header belong to it. A switch therefore writes the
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
#include "tasks/task_folder.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

constexpr int FOLDER_NAME_LENGTH = 8;

static const char DEFAULT_FOLDER[] = "INBASKET";
static const char WRITE_ERROR[] = "Disk Write Error - Changes Not Saved";

char folder_create_value[9];

// The form refuses a name with characters a file name cannot carry; the
// check shows its own notice.
static int check_new_folder_name() { return check_file_name(folder_create_value); }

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

// Makes `name` (at most 8 characters) the open folder's name, upper case,
// with its display copy.
static void set_open_folder_name(const char *name) {
  snprintf(folder_name, sizeof folder_name, "%.8s", name);
  for (char *p = folder_name; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  snprintf(folder_display_name, sizeof folder_display_name, "%s", folder_name);
}

static void show_folder_title() {
  if (folder_title_hook) folder_title_hook(folder_name);
}

// Writes the open folder back before it is closed: a folder whose changes
// cannot be written stays open, so nothing in its cache is lost. 0 or -1.
static int write_back_open_folder() {
  if (flush_task_folder() == 0) return 0;
  show_alert(0, 10, WRITE_ERROR);
  return -1;
}

// Opens `previous` again after a switch failed. Should that fail too (the
// file vanished or was taken meanwhile), the program cannot go on without an
// open folder: it says so and ends through the menu bar.
static void reopen_previous_folder(const char *previous) {
  set_open_folder_name(previous);
  if (open_task_folder() == 0) {
    show_folder_title();
    return;
  }
  show_alert_f("Cannot Reopen Folder %s - WORKLARK Ends", previous);
  force_program_end("no task folder could be kept open");
}

// Closes the open folder and opens `name` in its place (the open folder has
// been written back). 0; or -1 after an alert naming the folder, with the
// previous folder open again.
static int switch_to_folder(const char *name) {
  char previous[sizeof folder_name];
  snprintf(previous, sizeof previous, "%s", folder_name);
  if (close_task_folder() != 0) show_alert(0, 10, WRITE_ERROR);
  set_open_folder_name(name);
  if (strlen(name) <= FOLDER_NAME_LENGTH && open_task_folder() == 0) {
    show_folder_title();
    return 0;
  }
  char shown[sizeof folder_name];
  snprintf(shown, sizeof shown, "%s", folder_name);
  if (folder_open_failure == OPEN_FAILED_HELD)
    show_alert_f("Folder %s Is In Use By Another Copy", shown);
  else
    show_alert_f("Cannot Open Folder %s", shown);
  reopen_previous_folder(previous);
  return -1;
}

// A folder of that name is there: its file opens, or exists but another
// copy holds it. Names resolve without regard to case, as opening does.
static bool folder_exists(const char *name) {
  int fd = open_data_file(data_directory, name, FOLDER_EXTENSION, OPEN_READ);
  if (fd >= 0) {
    file_close(fd);
    return true;
  }
  return file_last_failure() == OPEN_FAILED_HELD;
}

// Makes the new folder `name` and opens it in place of the open folder.
static void make_new_folder(const char *name) {
  if (folder_exists(name)) {
    show_alert(0, 10, "Folder Already Exists");
    return;
  }
  if (write_back_open_folder() != 0) return;
  const char *code = take_folder_code();
  if (create_task_folder_file(name, code) != 0) {
    show_alert_f("Could Not Create Folder %s", name);
    return;
  }
  if (switch_to_folder(name) != 0) return;
  flash_message(0, 10, "New Folder Created");
  init_header_record(&current_task);
  current_record = 0;
}

void create_folder(int, int) {
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  int key = run_form(&folder_create_form, 1);
  if (key == KEY_ESC || folder_create_value[0] == ' ') {
    show_alert(0, 10, "Folder Create Canceled");
  } else {
    char name[sizeof folder_create_value];
    snprintf(name, sizeof name, "%s", folder_create_value);
    trim_right(name);
    make_new_folder(name);
  }
  set_key_help(saved_key_help);
}

// Picks a folder file of the data directory; its base name goes to `name`
// (PICK_NAME_SIZE bytes), empty when the user cancelled or there is none.
static void pick_folder(const char *title, const char *help_id, char *name) {
  name[0] = '\0';
  pick_file(data_directory, "*.TSK", title, name, help_id);
  trim_right(name);
}

void select_folder(int, int) {
  char name[PICK_NAME_SIZE];
  pick_folder("Pick A Task Folder", "PICK_SELECT", name);
  if (!name[0]) return;
  if (write_back_open_folder() != 0) return;
  if (switch_to_folder(name) != 0) return;
  if (read_task(0, &current_task) == -1) init_header_record(&current_task);
  flash_message(0, 10, "Folder Opened");
}

// Reads the 8-byte header of a folder file that is not open. 0, or -1 when
// the file cannot be opened (held, missing) or is shorter than its header.
static int read_folder_header(const char *name, FolderHeader *header) {
  int fd = open_data_file(data_directory, name, FOLDER_EXTENSION, OPEN_UPDATE);
  if (fd < 0) return -1;
  long got = file_read(fd, header, sizeof *header);
  file_close(fd);
  return got == static_cast<long>(sizeof *header) ? 0 : -1;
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
// memo and any memo a deleted task left behind).
static void delete_folder_memos(const char *code) {
  std::string pattern = std::string(code, 3) + "*.MMO";
  for (const std::string &found : find_files(data_directory, pattern.c_str())) {
    std::string base = found.substr(0, found.find_first_of(". "));
    delete_data_file(data_directory, base.c_str(), "MMO");
  }
}

void delete_folder(int, int) {
  char name[PICK_NAME_SIZE];
  pick_folder("Pick Folder to Delete", "PICK_DELETE", name);
  if (!name[0]) {
    show_alert(0, 10, "Task Folder Deletion Canceled");
    return;
  }
  if (compare_nocase(name, folder_name) == 0) {
    show_alert(0, 10, "Cannot Delete Opened Task Folder");
    return;
  }
  if (compare_nocase(name, DEFAULT_FOLDER) == 0) {
    show_alert(0, 10, "Cannot Delete INBASKET");
    return;
  }
  if (!ask_yes_no(20, 10, "Proceed With Task Folder Deletion")) {
    show_alert(0, 10, "Task Folder Deletion Canceled");
    return;
  }
  FolderHeader header;
  if (read_folder_header(name, &header) != 0) {
    show_alert_f("Cannot Read Folder %s - Not Deleted", name);
    return;
  }
  if (header.task_count != 0) {
    show_alert(0, 10, "Folder is NOT Empty, Cannot Delete");
    return;
  }
  if (delete_data_file(data_directory, name, FOLDER_EXTENSION) != 0) {
    show_alert_f("Could Not Delete Folder %s", name);
    return;
  }
  if (valid_folder_code(header.folder_code)) delete_folder_memos(header.folder_code);
}
