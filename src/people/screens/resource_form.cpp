// The form edits resource_edit in place: its text fields are the form's
// value buffers (each field's width plus the NUL the engine never writes).
#include "people/screens/resource_form.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "people/calendar.h"
#include "people/screens/calendar_editor.h"
#include "people/screens/people_messages.h"
#include "store/text_helpers.h"
#include "ui/form.h"
#include "ui/key_help.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

int resort_needed = 0;  // the Name or Dept field was changed

void mark_resort() { resort_needed = 1; }

int zip_valid(char *value) {
  for (const char *c = value; *c; ++c)
    if (!(*c >= '0' && *c <= '9') && *c != '-' && *c != ' ' && *c != '/') return 0;
  return 1;
}

void edit_calendar() { resource_calendar(&resource_edit); }

void show_serial() {
  char serial[16];
  snprintf(serial, sizeof serial, "#%010ld", static_cast<long>(resource_edit.serial));
  con_textattr(scheme_attr(3));
  put_text(56, 2, serial);
}

#define RESOURCE_FIELD(row, column, value, text, validate, changed, left, right, up, down) \
  {row, column, 1, value, text, "reshelp1", validate, nullptr, changed, edit_calendar,      \
   left, right, up, down, nullptr, 0}

FormField resource_fields[] = {
    RESOURCE_FIELD(3, 5, resource_edit.name, "Name: [____________]", nullptr, mark_resort, 7, 1, 7, 1),
    RESOURCE_FIELD(3, 31, resource_edit.department, "Dept: [^^^^^^^^^^^^]", nullptr, mark_resort, 0, 2, 0, 2),
    RESOURCE_FIELD(5, 3, resource_edit.street, "Street: [____________________]", nullptr, nullptr, 1, 3, 1, 3),
    RESOURCE_FIELD(6, 5, resource_edit.city, "City: [____________________]", nullptr, nullptr, 2, 4, 2, 4),
    RESOURCE_FIELD(6, 40, resource_edit.state, "St: [^^]", nullptr, nullptr, 3, 5, 3, 5),
    RESOURCE_FIELD(6, 50, resource_edit.zip, "Zip: [__________]", zip_valid, nullptr, 4, 6, 4, 6),
    RESOURCE_FIELD(8, 4, resource_edit.phone, "Phone: [____________________]", nullptr, nullptr, 5, 7, 5, 7),
    RESOURCE_FIELD(8, 38, resource_edit.mail_code, "Mail Code: [^^^^^^^^^^]", nullptr, nullptr, 6, 0, 6, 0),
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};
#undef RESOURCE_FIELD

FormScreen resource_form = {
    6, 75, 10, 19, "Resource Details", 2, 1, show_serial, nullptr, resource_fields, nullptr, nullptr,
};

// A text field blank-filled to its width and NUL-terminated, as the form
// leaves it (the list head's department is empty, a damaged field may hold
// a NUL or lack its terminator).
void fill_field(char *field, size_t size) {
  size_t n = strnlen(field, size - 1);
  memset(field + n, ' ', size - 1 - n);
  field[size - 1] = '\0';
}

void prepare_edit_buffer() {
  fill_field(resource_edit.name, sizeof resource_edit.name);
  fill_field(resource_edit.department, sizeof resource_edit.department);
  fill_field(resource_edit.street, sizeof resource_edit.street);
  fill_field(resource_edit.city, sizeof resource_edit.city);
  fill_field(resource_edit.state, sizeof resource_edit.state);
  fill_field(resource_edit.zip, sizeof resource_edit.zip);
  fill_field(resource_edit.phone, sizeof resource_edit.phone);
  fill_field(resource_edit.mail_code, sizeof resource_edit.mail_code);
}

int run_resource_form() {
  prepare_edit_buffer();
  resort_needed = 0;
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_RESOURCE_FORM);
  int key = run_form(&resource_form, 0);
  set_key_help(saved_key_help);
  return key;
}

// Gives back what a cancelled or failed addition took.
// Gives back the record and the serial of an addition that did not happen.
// 0, or -1 when the record could not be freed: left in use in no list, it
// would come back as a blank person at the next repair, so it is said.
int release_addition(int record) {
  int freed = record_file_delete(resource_file, static_cast<uint16_t>(record));
  next_resource_number(-1);
  return freed ? 0 : -1;
}

}  // namespace

void resource_calendar(const ResourceRecord *person) {
  char name[RESOURCE_NAME_WIDTH + 1];
  copy_bounded(name, person->name, sizeof name);
  trim_right(name);
  char title[40];
  snprintf(title, sizeof title, "Availability for %s", name);
  calendar_edit(person->calendar_head, title);
}

ResourceEditResult resource_add() {
  if (resource_read(RESOURCE_HEAD, &resource_edit) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  int record = record_file_allocate(resource_file);
  // A record number must fit the list's signed 16-bit links.
  if (record > MAX_LINKED_RECORD) record_file_delete(resource_file, static_cast<uint16_t>(record));
  if (record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  uint32_t serial = next_resource_number(+1);
  if (serial == COUNTER_FAILED) {
    if (!record_file_delete(resource_file, static_cast<uint16_t>(record))) show_alert(0, 10, DISK_WRITE_ERROR);
    show_alert(0, 10, "No Resource Number Available - Data Not Added");
    return RESOURCE_EDIT_NONE;
  }
  resource_edit.serial = static_cast<int32_t>(serial);
  if (run_resource_form() == 27) {
    if (release_addition(record) != 0) show_alert(0, 10, DISK_WRITE_ERROR);
    show_alert(0, 10, "Data Not Added");
    return RESOURCE_EDIT_NONE;
  }
  resource_edit.flags = RESOURCE_STORED;
  int head = calendar_new_chain();
  resource_edit.calendar_head = static_cast<int16_t>(head);
  if (head < 0 ||
      record_file_write(resource_file, static_cast<uint16_t>(record), &resource_edit, RECORD_IN_USE) < 0) {
    // The alert below covers a release that fails too: worklark-check
    // --repair releases a year left in no chain.
    if (head >= 0) calendar_delete_chain(head);
    release_addition(record);
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  if (resource_insert(record, &resource_edit) != 0) {
    // The person is stored but perhaps half linked; worklark-check --repair
    // relinks the list from the stored people.
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_MOVED;
  }
  resource_current = resource_edit;
  resource_current_record = record;
  return RESOURCE_EDIT_MOVED;
}

ResourceEditResult resource_change() {
  resource_edit = resource_current;
  if (run_resource_form() == 27) {
    show_alert(0, 10, "No Changes in Detail Window");
    return RESOURCE_EDIT_NONE;
  }
  int record = resource_current_record;
  int failed;
  if (resort_needed)
    failed = resource_unlink(record, &resource_edit) != 0 || resource_insert(record, &resource_edit) != 0;
  else
    failed = resource_write(record, &resource_edit) != 0;
  if (failed) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    // What is stored now is what the browser shows.
    resource_read(record, &resource_current);
    return RESOURCE_EDIT_MOVED;
  }
  resource_current = resource_edit;
  return resort_needed ? RESOURCE_EDIT_MOVED : RESOURCE_EDIT_ROW;
}
