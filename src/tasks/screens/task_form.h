// "Task Details": the one form in which every task is entered and changed,
// with its field checks, name picks and the reactions that note which sort
// orders a change touches.
#pragma once
#include "people/resources.h"
#include "store/text_helpers.h"
#include "tasks/task_folder.h"
#include "ui/form.h"

// The pick list the person fields offer on F2: the chosen name as stored, or
// "" after Esc or when there is nobody. The personnel's screens own it; the
// program hands it down, so the task screens need not know them.
using PersonPicker = const char *(*)(const ResourceDatabase *resources);

// The people the person fields check and pick from, handed down by the
// program once the resource database is open. No resources (or none handed
// down) leaves only "TBD" and a blank field valid and F2 offering nobody.
struct TaskFormPeople {
  const ResourceDatabase *resources = nullptr;
  PersonPicker picker = nullptr;
};

// What one run of the form noted. In modify mode the change reactions flag
// the sort orders whose keys changed; resort_needed says one of them is the
// order the browser shows.
struct TaskFormState {
  TaskFolder *folder = nullptr;      // whose memos F10 edits
  const char *directory = nullptr;   // where its memos are
  const char *today = "      ";      // the day the status is shown for
  const char *systems_label = DEFAULT_SYSTEMS_LABEL;  // the systems field's prompt (-S)
  TaskRecord *memo_task = nullptr;   // F10 edits the memo of its number and sets its mark
  const TaskFormPeople *people = nullptr;  // whom the person fields know; null: nobody
  int modify_mode = 0;
  int shown_order = 0;
  unsigned char changed_orders[SORT_ORDER_COUNT] = {};
  int resort_needed = 0;
};

// Runs the form on `task` (its values are shown, not cleared, and hold what
// was typed afterwards) and returns the key that ended it (Esc: cancelled).
// `state` collects the flags of the run.
int run_task_form(TaskRecord *task, TaskFormState *state);
