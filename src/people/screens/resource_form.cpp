// The form edits the edit buffer of its run in place: each run binds a copy
// of the field table to the text fields of its buffer (each field's width
// plus the NUL the engine never writes), and the callbacks reach the run
// through the form's context.
#include "people/screens/resource_form.h"

#include <cstddef>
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

struct FormRun {
  ResourceRecord person;   // the edit buffer
  CalendarFile *calendar;  // whose chain F10 edits
  int resort_needed;       // the Name or Dept field was changed
};

FormRun *run_of(void *context) { return static_cast<FormRun *>(context); }

void mark_resort(void *context) { run_of(context)->resort_needed = 1; }

int zip_valid(void *, char *value) {
  for (const char *c = value; *c; ++c)
    if (!(*c >= '0' && *c <= '9') && *c != '-' && *c != ' ' && *c != '/') return 0;
  return 1;
}

void edit_calendar(void *context) { resource_calendar(run_of(context)->calendar, &run_of(context)->person); }

void show_serial(void *context) {
  char serial[16];
  snprintf(serial, sizeof serial, "#%010ld", static_cast<long>(run_of(context)->person.serial));
  con_textattr(scheme_attr(3));
  put_text(56, 2, serial);
}

#define RESOURCE_FIELD(member, row, column, text, validate, changed, left, right, up, down)               \
  {offsetof(ResourceRecord, member),                                                                    \
   {row, column, 1, nullptr, text, "reshelp1", validate, nullptr, changed, edit_calendar, left, right, up, \
    down, nullptr, 0}}

const RecordField RESOURCE_FIELDS[] = {
    RESOURCE_FIELD(name, 3, 5, "Name: [____________]", nullptr, mark_resort, 7, 1, 7, 1),
    RESOURCE_FIELD(department, 3, 31, "Dept: [^^^^^^^^^^^^]", nullptr, mark_resort, 0, 2, 0, 2),
    RESOURCE_FIELD(street, 5, 3, "Street: [____________________]", nullptr, nullptr, 1, 3, 1, 3),
    RESOURCE_FIELD(city, 6, 5, "City: [____________________]", nullptr, nullptr, 2, 4, 2, 4),
    RESOURCE_FIELD(state, 6, 40, "St: [^^]", nullptr, nullptr, 3, 5, 3, 5),
    RESOURCE_FIELD(zip, 6, 50, "Zip: [__________]", zip_valid, nullptr, 4, 6, 4, 6),
    RESOURCE_FIELD(phone, 8, 4, "Phone: [____________________]", nullptr, nullptr, 5, 7, 5, 7),
    RESOURCE_FIELD(mail_code, 8, 38, "Mail Code: [^^^^^^^^^^]", nullptr, nullptr, 6, 0, 6, 0),
};
#undef RESOURCE_FIELD
constexpr size_t RESOURCE_FIELD_COUNT = sizeof RESOURCE_FIELDS / sizeof RESOURCE_FIELDS[0];

// A text field blank-filled to its width and NUL-terminated, as the form
// leaves it (the list head's department is empty, a damaged field may hold
// a NUL or lack its terminator).
void fill_field(char *field, size_t size) {
  size_t n = strnlen(field, size - 1);
  memset(field + n, ' ', size - 1 - n);
  field[size - 1] = '\0';
}

void prepare_edit_buffer(ResourceRecord *person) {
  fill_field(person->name, sizeof person->name);
  fill_field(person->department, sizeof person->department);
  fill_field(person->street, sizeof person->street);
  fill_field(person->city, sizeof person->city);
  fill_field(person->state, sizeof person->state);
  fill_field(person->zip, sizeof person->zip);
  fill_field(person->phone, sizeof person->phone);
  fill_field(person->mail_code, sizeof person->mail_code);
}

// Runs the form over run->person, its fields bound to them.
int run_resource_form(FormRun *run) {
  prepare_edit_buffer(&run->person);
  run->resort_needed = 0;
  FormField fields[RESOURCE_FIELD_COUNT + 1];
  bind_record_fields(RESOURCE_FIELDS, RESOURCE_FIELD_COUNT, &run->person, fields);
  FormScreen screen = {6, 75, 10, 19, "Resource Details", 2, 1, show_serial, nullptr, fields, nullptr, nullptr};
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_RESOURCE_FORM);
  int key = run_form(&screen, 0, run);
  set_key_help(saved_key_help);
  return key;
}

// Gives back what a cancelled or failed addition took.
// Gives back the record and the serial of an addition that did not happen.
// 0, or -1 when the record could not be freed: left in use in no list, it
// would come back as a blank person at the next repair, so it is said.
int release_addition(const PeopleFiles *people, int record) {
  int freed = record_file_delete(people->resources->file, static_cast<uint16_t>(record));
  next_resource_number(people->directory, -1);
  return freed ? 0 : -1;
}

}  // namespace

void resource_calendar(CalendarFile *calendar, const ResourceRecord *person) {
  char name[RESOURCE_NAME_WIDTH + 1];
  copy_bounded(name, person->name, sizeof name);
  trim_right(name);
  char title[40];
  snprintf(title, sizeof title, "Availability for %s", name);
  calendar_edit(calendar, person->calendar_head, title);
}

ResourceEditResult resource_add(const PeopleFiles *people, ResourceRecord *current, int *current_record) {
  ResourceDatabase *db = people->resources;
  FormRun form_run{};
  form_run.calendar = people->calendar;
  if (resource_read(db, RESOURCE_HEAD, &form_run.person) != 0) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  int record = record_file_allocate(db->file);
  // A record number must fit the list's signed 16-bit links.
  if (record > MAX_LINKED_RECORD) record_file_delete(db->file, static_cast<uint16_t>(record));
  if (record <= RESOURCE_HEAD || record > MAX_LINKED_RECORD) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  uint32_t serial = next_resource_number(people->directory, +1);
  if (serial == COUNTER_FAILED) {
    if (!record_file_delete(db->file, static_cast<uint16_t>(record))) show_alert(0, 10, DISK_WRITE_ERROR);
    show_alert(0, 10, "No Resource Number Available - Data Not Added");
    return RESOURCE_EDIT_NONE;
  }
  form_run.person.serial = static_cast<int32_t>(serial);
  if (run_resource_form(&form_run) == 27) {
    if (release_addition(people, record) != 0) show_alert(0, 10, DISK_WRITE_ERROR);
    show_alert(0, 10, "Data Not Added");
    return RESOURCE_EDIT_NONE;
  }
  form_run.person.flags = RESOURCE_STORED;
  int head = calendar_new_chain(people->calendar, people->today.year);
  form_run.person.calendar_head = static_cast<int16_t>(head);
  if (head < 0 ||
      record_file_write(db->file, static_cast<uint16_t>(record), &form_run.person, RECORD_IN_USE) < 0) {
    // The alert below covers a release that fails too: worklark-check
    // --repair releases a year left in no chain.
    if (head >= 0) calendar_delete_chain(people->calendar, head);
    release_addition(people, record);
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_NONE;
  }
  if (resource_insert(db, record, &form_run.person) != 0) {
    // The person is stored but perhaps half linked; worklark-check --repair
    // relinks the list from the stored people.
    show_alert(0, 10, DISK_WRITE_ERROR);
    return RESOURCE_EDIT_MOVED;
  }
  *current = form_run.person;
  *current_record = record;
  return RESOURCE_EDIT_MOVED;
}

ResourceEditResult resource_change(const PeopleFiles *people, ResourceRecord *current, int record) {
  ResourceDatabase *db = people->resources;
  FormRun form_run{*current, people->calendar, 0};
  if (run_resource_form(&form_run) == 27) {
    show_alert(0, 10, "No Changes in Detail Window");
    return RESOURCE_EDIT_NONE;
  }
  int failed;
  if (form_run.resort_needed)
    failed = resource_unlink(db, record, &form_run.person) != 0 ||
             resource_insert(db, record, &form_run.person) != 0;
  else
    failed = resource_write(db, record, &form_run.person) != 0;
  if (failed) {
    show_alert(0, 10, DISK_WRITE_ERROR);
    // What is stored now is what the browser shows.
    resource_read(db, record, current);
    return RESOURCE_EDIT_MOVED;
  }
  *current = form_run.person;
  return form_run.resort_needed ? RESOURCE_EDIT_MOVED : RESOURCE_EDIT_ROW;
}
