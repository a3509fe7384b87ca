// What the open-format fuzz targets check of every task a reader accepts.
#pragma once
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "openformats/folder_tasks.h"
#include "openformats/task_json.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "store/dates.h"

// The ids of a data directory, fixed so that every run writes the same bytes.
inline const TaskIds FIXED_IDS = {"0123456789abcdef0123456789abcdef", {}, -1, 0};

inline void check_text(const char *field, int width) { FUZZ_CHECK(memchr(field, '\0', width + 1) == field + width); }

inline void check_date(const char *field) {
  FUZZ_CHECK(field[6] == '\0');
  FUZZ_CHECK(is_valid_date(field) || memcmp(field, "      ", 6) == 0);
}

inline void check_task(const OutsideTask &entry) {
  const TaskRecord &t = entry.task;
  check_text(t.recorded_by, 12);
  check_text(t.project_id, 7);
  check_text(t.priority, 1);
  check_text(t.assigned_to, 12);
  check_text(t.systems_affected, 16);
  check_text(t.description, 49);
  check_text(t.hours_budgeted, 7);
  check_text(t.hours_worked, 7);
  check_date(t.date_reported);
  check_date(t.deadline);
  check_date(t.date_completed);
  check_date(t.start_date);
  FUZZ_CHECK(entry.memo.size() <= static_cast<size_t>(TASK_MEMO_WIDTH * TASK_MEMO_LINES));
}

// The stored fields that travel (flags, memo mark, links and number aside).
inline bool same_fields(const TaskRecord &a, const TaskRecord &b) {
  return memcmp(reinterpret_cast<const char *>(&a) + 1, reinterpret_cast<const char *>(&b) + 1, 149) == 0;
}


// Checks one input through a reader and the matching writer: a refusal says
// why and hands out nothing; every accepted task holds only what its fields
// can; the accepted tasks, written and read back, are the same tasks.
inline void check_reader(const std::string &bytes, bool (*read)(const std::string &, JsonImport *),
                         std::string (*write)(const ExportSet &)) {
  JsonImport result;
  if (!read(bytes, &result)) {
    FUZZ_CHECK(!result.error.empty());
    FUZZ_CHECK(result.tasks.empty());
    return;
  }
  FUZZ_CHECK(result.error.empty());
  for (const OutsideTask &entry : result.tasks) check_task(entry);

  ExportSet set;
  set.tasks = result.tasks;
  // Numbers as a folder gives them, and no ids of their own, so each task
  // goes out with a uuid of its own.
  for (size_t i = 0; i < set.tasks.size(); ++i) {
    set.tasks[i].task.task_number = static_cast<uint32_t>(i + 1);
    set.tasks[i].id.clear();
  }
  memcpy(set.folder_code, "AAA", 4);
  memcpy(set.today, "030526", 7);
  set.ids = &FIXED_IDS;
  JsonImport again;
  FUZZ_CHECK(read(write(set), &again));
  FUZZ_CHECK(again.tasks.size() == result.tasks.size());
  FUZZ_CHECK(again.skipped == 0);
  for (size_t i = 0; i < again.tasks.size(); ++i) {
    FUZZ_CHECK(same_fields(again.tasks[i].task, result.tasks[i].task));
    FUZZ_CHECK(again.tasks[i].memo == result.tasks[i].memo);
  }
}
