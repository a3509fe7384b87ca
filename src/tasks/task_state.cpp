/*
 * Derives a task's state from its dates, the first match winning; that state then indexes the text
 * table.
 */
#include "tasks/task_state.h"

#include "platform/clock.h"
#include "store/dates.h"

struct TaskStateText {
  const char *status;
  const char *marker;
};

// Rows stand in the order of the TaskState values, so both must change together.
static const TaskStateText STATE_TEXTS[] = {
    {"CLOSED ", " C "}, {"LATE !!", " ! "}, {"PENDING", " P "}, {"OPEN   ", " O "}};

TaskState task_state(const TaskRecord *task, const char *today) {
  if (is_valid_date(task->date_completed)) return STATE_CLOSED;
  DayNumber now = day_number(today);
  if (is_valid_date(task->deadline) && day_number(task->deadline) < now) return STATE_LATE;
  // Signed so the difference can go below zero: today 100, start 103 gives -3, hence pending.
  if (is_valid_date(task->start_date) && static_cast<int>(now) - static_cast<int>(day_number(task->start_date)) < 0)
    return STATE_PENDING;
  return STATE_OPEN;
}

const char *task_status_text(TaskState state) { return STATE_TEXTS[state].status; }

const char *task_status_marker(TaskState state) { return STATE_TEXTS[state].marker; }

void stored_today(char today[7]) {
  ClockDate date = clock_today();
  stored_date_of(date.year, date.month, date.day, today);
}
