// The task form. Each run edits the caller's record in place through a copy
// of the field table bound to it, and its callbacks reach the run through
// the form's context.
#include "tasks/screens/task_form.h"

#include <cstddef>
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

namespace {

// One run of the form: the record it edits and the state it notes.
struct TaskFormRun {
  TaskFormState *state;
  TaskRecord *task;
};

TaskFormRun *run_of(void *context) { return static_cast<TaskFormRun *>(context); }

const ResourceDatabase no_people;

// The resource database the person fields know: an empty one when none was
// handed down.
const ResourceDatabase *people_of(void *context) {
  const TaskFormPeople *people = run_of(context)->state->people;
  return people && people->resources ? people->resources : &no_people;
}

// The status stands inside the frame below the description (row 12 of the
// window counted from its frame), the number on the top border; both are
// counted from the frame corner, as the fields are.
constexpr int STATUS_COLUMN = 61, STATUS_ROW = 12;
constexpr int NUMBER_COLUMN = 57, NUMBER_ROW = 1;
constexpr int NAME_WIDTH = 12;

void show_status(void *context) {
  TaskFormRun *run = run_of(context);
  int attribute = con_getattr();
  con_textattr(scheme_attr(5));
  put_text(STATUS_COLUMN, STATUS_ROW, task_status_text(task_state(run->task, run->state->today)));
  con_textattr(attribute);
}

void show_status_and_number(void *context) {
  char number[16];
  snprintf(number, sizeof number, "#%010lu", static_cast<unsigned long>(run_of(context)->task->task_number));
  int attribute = con_getattr();
  con_textattr(scheme_attr(5));
  put_text(NUMBER_COLUMN, NUMBER_ROW, number);
  con_textattr(attribute);
  show_status(context);
}

void flag_order(void *context, int order) {
  TaskFormState *state = run_of(context)->state;
  if (!state->modify_mode) return;
  state->changed_orders[order] = 1;
  if (order == state->shown_order) state->resort_needed = 1;
}

void date_reported_changed(void *context) { flag_order(context, SORT_DATE); }
void systems_changed(void *context) { flag_order(context, SORT_SYSTEMS); }
void assigned_changed(void *context) { flag_order(context, SORT_NAME); }
void priority_changed(void *context) {
  flag_order(context, SORT_PRIORITY);
  flag_order(context, SORT_NAME);
}
void start_changed(void *context) {
  flag_order(context, SORT_START);
  show_status(context);
}
void deadline_changed(void *context) {
  flag_order(context, SORT_PRIORITY);
  flag_order(context, SORT_NAME);
  flag_order(context, SORT_DEADLINE);
  show_status(context);
}

int check_date(void *, char *value) { return date_value_valid(value); }
int check_hours(void *, char *value) { return hours_value_valid(value); }
void hours_changed(void *, char *value) { format_hours(value); }

// Empty is valid; otherwise "TBD" or a listed person, whose stored name
// replaces the value.
int check_name(void *context, char *value) {
  char wanted[NAME_WIDTH + 1];
  memcpy(wanted, value, NAME_WIDTH);
  wanted[NAME_WIDTH] = '\0';
  size_t n = strlen(wanted);
  while (n > 0 && wanted[n - 1] == ' ') --n;
  if (n == 0) return 1;
  return resource_name_valid(people_of(context), value);
}

const char *pick_person(void *context) {
  const TaskFormPeople *people = run_of(context)->state->people;
  return people && people->resources && people->picker ? people->picker(people->resources) : "";
}

void memo_key(void *context) {
  TaskFormState *state = run_of(context)->state;
  if (state->folder && state->memo_task) edit_task_memo(state->folder, state->directory, state->memo_task);
}

#define TASK_FIELD(member, row, column, text, help, validate, select, changed, left, right, up, down, after, clear) \
  {offsetof(TaskRecord, member),                                                                                   \
   {row, column, 1, nullptr, text, help, validate, select, changed, memo_key, left, right, up, down, after, clear}}

// The systems field's text is the run's own, carrying the configured label.
constexpr int SYSTEMS_FIELD = 3;

const RecordField TASK_FIELDS[] = {
    TASK_FIELD(recorded_by, 3, 3, "Recorded By  : [____________]", "thelp1", check_name, pick_person, nullptr, 0, 1,
               11, 1, nullptr, 0),
    TASK_FIELD(date_reported, 3, 35, "on date: [##/##/##]", "thelp2", check_date, nullptr, date_reported_changed, 0,
               1, 0, 2, nullptr, 0),
    TASK_FIELD(project_id, 5, 3, "Project ID   : [^^^^^^^]", "thelp3", nullptr, nullptr, nullptr, 2, 3, 1, 3, nullptr,
               0),
    TASK_FIELD(systems_affected, 5, 34, nullptr, "thelp5", nullptr, nullptr, systems_changed, 2, 3, 2, 4, nullptr, 0),
    TASK_FIELD(assigned_to, 6, 3, "Assigned To  : [____________]", "thelp6", check_name, pick_person, assigned_changed,
               4, 5, 3, 5, nullptr, 0),
    TASK_FIELD(priority, 6, 34, "Priority        : [#]", "thelp7", nullptr, nullptr, priority_changed, 4, 5, 4, 6,
               nullptr, 0),
    TASK_FIELD(hours_budgeted, 7, 3, "Hrs. Budgeted: [_______]", "thelp7a", check_hours, nullptr, nullptr, 6, 7, 5, 7,
               hours_changed, 1),
    TASK_FIELD(hours_worked, 7, 34, "Hrs. Worked     : [_______]", "thelp7b", check_hours, nullptr, nullptr, 6, 7, 6,
               8, hours_changed, 1),
    TASK_FIELD(start_date, 8, 3, "Start Date   : [##/##/##]", "thelp7c", check_date, nullptr, start_changed, 8, 9, 7,
               9, nullptr, 0),
    TASK_FIELD(deadline, 8, 34, "Deadline        : [##/##/##]", "thelp8", check_date, nullptr, deadline_changed, 8, 9,
               8, 10, nullptr, 0),
    TASK_FIELD(date_completed, 9, 34, "Date Completed  : [##/##/##]", "thelp9", check_date, nullptr, show_status, 10,
               10, 9, 11, nullptr, 0),
    TASK_FIELD(description, 11, 3, "Description  : [_________________________________________________]", "thelp10",
               nullptr, nullptr, nullptr, 11, 11, 10, 0, nullptr, 0),
};
#undef TASK_FIELD
constexpr size_t TASK_FIELD_COUNT = sizeof TASK_FIELDS / sizeof TASK_FIELDS[0];

}  // namespace

int run_task_form(TaskRecord *task, TaskFormState *state) {
  char systems_prompt[40];
  snprintf(systems_prompt, sizeof systems_prompt, "%-16s: [_______________]", state->systems_label);
  FormField fields[TASK_FIELD_COUNT + 1];
  bind_record_fields(TASK_FIELDS, TASK_FIELD_COUNT, task, fields);
  fields[SYSTEMS_FIELD].text = systems_prompt;
  FormScreen screen = {4, 74, 7, 19, "Task Details", 2, 1, show_status_and_number, nullptr, fields, nullptr, nullptr};
  TaskFormRun run{state, task};
  return run_form(&screen, 0, &run);
}
