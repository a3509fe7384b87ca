/*
 * Turns a task into comparable text values and back, and merges three-way on those texts. One
 * table, indexed by SyncField, drives both conversions, so reading and storing agree on each
 * field's place and width; the memo lies outside the record and is handled apart. The merge
 * touches no task: its result reaches one only through apply_fields.
 */
#include "sync/sync_fields.h"

#include <cstdlib>
#include <cstring>

#include "openformats/task_text.h"

namespace {

// One entry per field: its name and where it lives in the record.
struct FieldEntry {
  const char *name;
  size_t offset;  // into TaskRecord; unused for the memo
  int width;      // characters, DATE or HOURS
};
constexpr int DATE = 0, HOURS = -1;

// Rows must stand in the order of SyncField, which indexes them. The memo row supplies only a
// name, as both conversion loops stop before it.
const FieldEntry FIELDS[SYNC_FIELD_COUNT] = {
    {"description", offsetof(TaskRecord, description), 49},
    {"project", offsetof(TaskRecord, project_id), 7},
    {"priority", offsetof(TaskRecord, priority), 1},
    {"reported", offsetof(TaskRecord, date_reported), 0},
    {"start", offsetof(TaskRecord, start_date), 0},
    {"deadline", offsetof(TaskRecord, deadline), 0},
    {"completed", offsetof(TaskRecord, date_completed), 0},
    {"assigned", offsetof(TaskRecord, assigned_to), 12},
    {"recorded", offsetof(TaskRecord, recorded_by), 12},
    {"systems", offsetof(TaskRecord, systems_affected), 16},
    {"budget", offsetof(TaskRecord, hours_budgeted), HOURS},
    {"worked", offsetof(TaskRecord, hours_worked), HOURS},
    {"memo", 0, 0},
};

// Not for FIELD_MEMO: its offset of 0 would point at the start of the record.
char *field_at(TaskRecord *task, int field) { return reinterpret_cast<char *>(task) + FIELDS[field].offset; }

}  // namespace

const char *sync_field_name(int field) { return FIELDS[field].name; }

bool SyncFields::operator==(const SyncFields &other) const {
  for (int f = 0; f < SYNC_FIELD_COUNT; ++f)
    if (value[f] != other.value[f]) return false;
  return true;
}

SyncFields fields_of_task(const OutsideTask &task) {
  SyncFields fields;
  // A copy, because field_at needs a record it may hand out for writing.
  TaskRecord record = task.task;
  for (int f = 0; f < FIELD_MEMO; ++f) {
    const char *at = field_at(&record, f);
    int width = FIELDS[f].width;
    fields.value[f] = width == HOURS ? hours_text(at) : width == DATE ? iso_date(at) : field_text(at, width);
  }
  fields.value[FIELD_MEMO] = memo_text(task.memo);
  return fields;
}

void apply_fields(const SyncFields &fields, OutsideTask *task) {
  for (int f = 0; f < FIELD_MEMO; ++f) {
    char *at = field_at(&task->task, f);
    if (FIELDS[f].width == HOURS) {
      char *end = nullptr;
      double hours = strtod(fields.value[f].c_str(), &end);
      // Empty text is tested by itself, since strtod reads it as 0 with nothing left over. "3x"
      // stops at the 'x' and blanks the field too.
      if (fields.value[f].empty() || *end != '\0' || !set_hours(at, hours)) set_field(at, 7, "");
    } else if (FIELDS[f].width != DATE) {
      set_field(at, FIELDS[f].width, fields.value[f]);
    } else if (fields.value[f].empty() || !parse_outside_date(fields.value[f], at)) {
      // No date is six blanks and a terminator, so the field takes seven bytes.
      memset(at, ' ', 6);
      at[6] = '\0';
    }
  }
  FieldLoss loss;
  task->memo = memo_from_text(fields.value[FIELD_MEMO], &loss);
  task->task.memo_mark = task->memo.empty() ? ' ' : '+';
}

SyncFields merge_fields(const SyncFields &local, const SyncFields &base, const SyncFields &server,
                        const SyncFields &base_on_server, std::vector<FieldConflict> *conflicts, bool *folder_changes,
                        bool *server_changes) {
  // Starting from the folder's values means unchanged and conflicting fields need no assignment
  // below.
  SyncFields merged = local;
  *folder_changes = *server_changes = false;
  for (int f = 0; f < SYNC_FIELD_COUNT; ++f) {
    bool here = local.value[f] != base.value[f];
    // With priority "0" in the folder and base but "1" on the server and in base_on_server,
    // neither side counts as changed.
    bool there = server.value[f] != base_on_server.value[f];
    if (there && !here) {
      merged.value[f] = server.value[f];
      *folder_changes = true;
    } else if (here && server.value[f] != local.value[f]) {
      // Both sides may have made the same change: nothing then to send.
      *server_changes = true;
      // From base A, folder B and server C keep B and list a conflict; with the server still at A,
      // B is sent without one.
      if (there) conflicts->push_back({f, local.value[f], server.value[f]});
    }
  }
  return merged;
}
