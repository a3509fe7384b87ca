// The Setup menu commands. A choice is made in a select menu or a small
// form, stored in the settings the command is given and saved to TSK.CFG; a save that
// fails is shown instead of the confirmation, so the user never believes a
// setting was kept when TSK.CFG still holds the old one.
#include "config/screens/setup_commands.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "store/text_helpers.h"
#include "tasks/sort_orders.h"
#include "ui/form.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "ui/select_menu.h"

namespace {

const char SETUP_CANCELED[] = "Setup Canceled";

// Saves TSK.CFG and confirms with `confirmation` (none when null); a failed
// save is an alert instead.
void save_and_confirm(const char *directory, const ConfigRecord *settings, const char *confirmation) {
  if (save_configuration(directory, settings) != 0) {
    show_alert(0, 10, SETTINGS_NOT_SAVED);
    return;
  }
  if (confirmation) flash_message(0, 10, confirmation);
}

// A printer code stored as 20 characters padded with blanks.
void set_printer_code(char *field, const char *code) {
  snprintf(field, 21, "%-20s", code);
}

struct PrinterChoice {
  const char *normal_code;
  const char *compressed_code;
  const char *confirmation;
};

// The printer menu's first three items, in menu order.
const PrinterChoice PRINTER_CHOICES[] = {
    {"1B 49 00", "1B 0F", "System Configured for PROPRINTER"},
    {"12", "1B 0F", "System Configured for EPSON Printer"},
    {"", "", "WORKLARK Configured for No Printer Control Codes"},
};
const char PRINTER_MENU[] =
    "~Proprinter^CONFIG_PROPR|~Epson     ^CONFIG_EPSON|~None      ^CONFIG_NONE|~Customize ^MAIN_CONFIG";
constexpr int PRINTER_CUSTOMIZE = 4;

const char WEEK_START_MENU[] =
    " ~Mon ^SETUP_WEEKSTART| ~Tue ^SETUP_WEEKSTART| ~Wed ^SETUP_WEEKSTART| T~hr ^SETUP_WEEKSTART| "
    "~Fri ^SETUP_WEEKSTART| ~Sat ^SETUP_WEEKSTART| S~un ^SETUP_WEEKSTART";

int check_printer_code(void *, char *value) { return is_printer_code_text(value); }

// The forms edit the fields of the settings they run over.
const RecordField PRINTER_FIELDS[] = {
    {offsetof(ConfigRecord, normal_print_code),
     {3, 3, 1, nullptr, "Normal Print:     [^^^^^^^^^^^^^^^^^^^^]", "chelp1", check_printer_code, nullptr, nullptr,
      nullptr, -1, -1, 1, 1, nullptr, 0}},
    {offsetof(ConfigRecord, compressed_print_code),
     {5, 3, 1, nullptr, "Compressed Print: [^^^^^^^^^^^^^^^^^^^^]", "chelp1", check_printer_code, nullptr, nullptr,
      nullptr, -1, -1, 0, 0, nullptr, 0}},
};
const FormScreen PRINTER_FORM = {20, 63, 9, 15, "Custom Printer Codes", 2, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr};

const RecordField DIALING_FIELDS[] = {
    {offsetof(ConfigRecord, primary_dialing_prefix),
     {3, 3, 1, nullptr, "Primary Dialing Prefix:   [__________]", "chelp2", nullptr, nullptr, nullptr, nullptr, 0, 0,
      2, 1, nullptr, 0}},
    {offsetof(ConfigRecord, secondary_dialing_prefix),
     {5, 3, 1, nullptr, "Secondary Dialing Prefix: [__________]", "chelp2", nullptr, nullptr, nullptr, nullptr, 0, 0,
      0, 2, nullptr, 0}},
    {offsetof(ConfigRecord, hangup_sequence),
     {7, 3, 1, nullptr, "Phone Hangup Sequence:    [__________]", "chelp2", nullptr, nullptr, nullptr, nullptr, 0, 0,
      1, 0, nullptr, 0}},
};
const FormScreen DIALING_FORM = {20, 63, 7, 15, "Dialing Prefix", 2, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr};

// Runs a settings form (`form` with the field lines `lines`) over
// `settings`, its fields bound to them; Esc puts every byte back.
template <size_t N>
void run_settings_form(const char *directory, FormScreen form, const RecordField (&lines)[N],
                       ConfigRecord *settings) {
  FormField fields[N + 1];
  bind_record_fields(lines, N, settings, fields);
  form.fields = fields;
  ConfigRecord saved = *settings;
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  if (run_form(&form, 0) == 27) {
    *settings = saved;
    show_alert(0, 10, "Data Entry Canceled");
  } else {
    save_and_confirm(directory, settings, nullptr);
  }
  set_key_help(saved_key_help);
}

}  // namespace

void setup_display_format(const char *directory, ConfigRecord *settings, const char *systems_label) {
  const char *text = hotkey_label("~Deadline^qhelp2|", systems_label, "Deh",
                                  "^qhelp2|D~escription^qhelp2|~Hours^qhelp2|H~istory^qhelp2");
  int choice = choose_from_menu(text, 45, 6, settings->default_display_format + 1, "Pick Format");
  if (choice <= 0) {
    flash_message(0, 10, SETUP_CANCELED);
    return;
  }
  settings->default_display_format = static_cast<int16_t>(choice - 1);
  save_and_confirm(directory, settings, "WORKLARK Default Display Format Configured");
}

void setup_sort_order(const char *directory, ConfigRecord *settings, const char *systems_label) {
  int choice =
      choose_from_menu(sort_menu_text(systems_label).c_str(), 45, 7, settings->default_sort_order + 1, SORT_MENU_TITLE);
  if (choice <= 0) {
    flash_message(0, 10, SETUP_CANCELED);
    return;
  }
  settings->default_sort_order = static_cast<int16_t>(choice - 1);
  save_and_confirm(directory, settings, "WORKLARK Default Sort Configured");
}

void setup_printer(const char *directory, ConfigRecord *settings) {
  int choice = choose_from_menu(PRINTER_MENU, 50, 8, 1, "Select");
  if (choice <= 0) {
    show_alert(0, 10, "Printer Selection Canceled");
    return;
  }
  if (choice == PRINTER_CUSTOMIZE) {
    setup_custom_codes(directory, settings);
    return;
  }
  const PrinterChoice &printer = PRINTER_CHOICES[choice - 1];
  set_printer_code(settings->normal_print_code, printer.normal_code);
  set_printer_code(settings->compressed_print_code, printer.compressed_code);
  save_and_confirm(directory, settings, printer.confirmation);
}

void setup_custom_codes(const char *directory, ConfigRecord *settings) {
  run_settings_form(directory, PRINTER_FORM, PRINTER_FIELDS, settings);
}

void setup_week_start(const char *directory, ConfigRecord *settings) {
  int choice = choose_from_menu(WEEK_START_MENU, 45, 7, settings->start_of_week + 1, nullptr);
  if (choice <= 0) {
    flash_message(0, 10, SETUP_CANCELED);
    return;
  }
  settings->start_of_week = static_cast<int16_t>(choice - 1);
  save_and_confirm(directory, settings, "WORKLARK Start of Week Configured");
}

void setup_dialing(const char *directory, ConfigRecord *settings) {
  run_settings_form(directory, DIALING_FORM, DIALING_FIELDS, settings);
}
