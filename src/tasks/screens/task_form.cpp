// The task form. Its callbacks take no arguments and its fields point at
// fixed buffers (the form engine's contract), so the one form that runs at a
// time edits `form_task` and reaches its state through `active`, both set by
// run_task_form for the length of the run.
#include "tasks/screens/task_form.h"

#include <cstdio>
#include <cstring>

#include "people/resources.h"
#include "tasks/screens/task_editing.h"
#include "store/text_helpers.h"
#include "tasks/task_fields.h"
#include "tasks/task_state.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

static TaskFormState *active = nullptr;
static TaskRecord form_task;
static const ResourceDatabase no_people;
static const ResourceDatabase *form_people = &no_people;
static PersonPicker form_picker = nullptr;
// The systems field's prompt carries the configured systems label.
static char systems_field_prompt[40];

// The status stands inside the frame below the description (row 12 of the
// window counted from its frame), the number on the top border; both are
// counted from the frame corner, as the fields are.
constexpr int STATUS_COLUMN = 61, STATUS_ROW = 12;
constexpr int NUMBER_COLUMN = 57, NUMBER_ROW = 1;
constexpr int NAME_WIDTH = 12;

static void show_status() {
  int attribute = con_getattr();
  con_textattr(scheme_attr(5));
  put_text(STATUS_COLUMN, STATUS_ROW, task_status_text(task_state(&form_task, active ? active->today : "")));
  con_textattr(attribute);
}

static void show_status_and_number() {
  char number[16];
  snprintf(number, sizeof number, "#%010lu", static_cast<unsigned long>(form_task.task_number));
  int attribute = con_getattr();
  con_textattr(scheme_attr(5));
  put_text(NUMBER_COLUMN, NUMBER_ROW, number);
  con_textattr(attribute);
  show_status();
}

static void flag_order(int order) {
  if (!active || !active->modify_mode) return;
  active->changed_orders[order] = 1;
  if (order == active->shown_order) active->resort_needed = 1;
}

static void date_reported_changed() { flag_order(SORT_DATE); }
static void systems_changed() { flag_order(SORT_SYSTEMS); }
static void assigned_changed() { flag_order(SORT_NAME); }
static void priority_changed() {
  flag_order(SORT_PRIORITY);
  flag_order(SORT_NAME);
}
static void start_changed() {
  flag_order(SORT_START);
  show_status();
}
static void deadline_changed() {
  flag_order(SORT_PRIORITY);
  flag_order(SORT_NAME);
  flag_order(SORT_DEADLINE);
  show_status();
}

static int check_date(char *value) { return date_value_valid(value); }
static int check_hours(char *value) { return hours_value_valid(value); }

// Empty is valid; otherwise "TBD" or a listed person, whose stored name
// replaces the value.
static int check_name(char *value) {
  char wanted[NAME_WIDTH + 1];
  memcpy(wanted, value, NAME_WIDTH);
  wanted[NAME_WIDTH] = '\0';
  size_t n = strlen(wanted);
  while (n > 0 && wanted[n - 1] == ' ') --n;
  if (n == 0) return 1;
  return resource_name_valid(form_people, value);
}

static const char *pick_person() { return form_picker ? form_picker(form_people) : ""; }

void set_task_form_people(const ResourceDatabase *resources, PersonPicker picker) {
  form_people = resources ? resources : &no_people;
  form_picker = resources ? picker : nullptr;
}

static void memo_key() {
  if (active && active->folder && active->memo_task)
    edit_task_memo(active->folder, active->directory, active->memo_task);
}

#define END_OF_FIELDS {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0}

static FormField task_fields[] = {
    {3, 3, 1, form_task.recorded_by, "Recorded By  : [____________]", "thelp1", check_name, pick_person, nullptr,
     memo_key, 0, 1, 11, 1, nullptr, 0},
    {3, 35, 1, form_task.date_reported, "on date: [##/##/##]", "thelp2", check_date, nullptr, date_reported_changed,
     memo_key, 0, 1, 0, 2, nullptr, 0},
    {5, 3, 1, form_task.project_id, "Project ID   : [^^^^^^^]", "thelp3", nullptr, nullptr, nullptr, memo_key, 2, 3,
     1, 3, nullptr, 0},
    {5, 34, 1, form_task.systems_affected, systems_field_prompt, "thelp5", nullptr, nullptr, systems_changed, memo_key, 2,
     3, 2, 4, nullptr, 0},
    {6, 3, 1, form_task.assigned_to, "Assigned To  : [____________]", "thelp6", check_name, pick_person,
     assigned_changed, memo_key, 4, 5, 3, 5, nullptr, 0},
    {6, 34, 1, form_task.priority, "Priority        : [#]", "thelp7", nullptr, nullptr, priority_changed, memo_key, 4,
     5, 4, 6, nullptr, 0},
    {7, 3, 1, form_task.hours_budgeted, "Hrs. Budgeted: [_______]", "thelp7a", check_hours, nullptr, nullptr,
     memo_key, 6, 7, 5, 7, format_hours, 1},
    {7, 34, 1, form_task.hours_worked, "Hrs. Worked     : [_______]", "thelp7b", check_hours, nullptr, nullptr,
     memo_key, 6, 7, 6, 8, format_hours, 1},
    {8, 3, 1, form_task.start_date, "Start Date   : [##/##/##]", "thelp7c", check_date, nullptr, start_changed,
     memo_key, 8, 9, 7, 9, nullptr, 0},
    {8, 34, 1, form_task.deadline, "Deadline        : [##/##/##]", "thelp8", check_date, nullptr, deadline_changed,
     memo_key, 8, 9, 8, 10, nullptr, 0},
    {9, 34, 1, form_task.date_completed, "Date Completed  : [##/##/##]", "thelp9", check_date, nullptr, show_status,
     memo_key, 10, 10, 9, 11, nullptr, 0},
    {11, 3, 1, form_task.description, "Description  : [_________________________________________________]", "thelp10",
     nullptr, nullptr, nullptr, memo_key, 11, 11, 10, 0, nullptr, 0},
    END_OF_FIELDS,
};

FormScreen task_form = {4, 74, 7, 19, "Task Details", 2, 1, show_status_and_number, nullptr, task_fields,
                        nullptr, nullptr};

int run_task_form(TaskRecord *task, TaskFormState *state) {
  TaskFormState *outer = active;
  TaskRecord outer_task = form_task;
  active = state;
  form_task = *task;
  snprintf(systems_field_prompt, sizeof systems_field_prompt, "%-16s: [_______________]", state->systems_label);
  int key = run_form(&task_form, 0);
  *task = form_task;
  form_task = outer_task;
  active = outer;
  return key;
}
