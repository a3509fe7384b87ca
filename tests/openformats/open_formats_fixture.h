// A data directory with SYS.CFG and a folder of tasks that fill every
// field: the fixture of the open-format tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "data_dir_fixture.h"
#include "openformats/folder_tasks.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "tasks/folder_check.h"
#include "tasks/task_folder.h"

struct TaskShape {
  const char *description, *project, *priority, *assigned, *recorded, *systems;
  const char *reported, *deadline, *completed, *start;  // MMDDYY or ""
  double budget, worked;                                // negative: blank
  int flags;
  const char *memo;  // memo text lines joined by "\n", or ""
};

// Three tasks between them holding every field, a closed one, a tagged one,
// CP437 letters, a quote and a comma, and a memo of several lines.
inline std::vector<TaskShape> sample_shapes() {
  return {
      {"Printer in room 4 jams, \"again\"", "NET", "2", "JONES", "SMITH", "PRINTERS", "030126", "031026", "", "030226",
       12.5, 3.25, TASK_TAGGED, "Toner low; call the vendor.\n\nThen the help desk, please."},
      {"M\xC3\xBCller's report", "FIN", "0", "M\xC3\xBCLLER", "TBD", "LEDGER", "020126", "022826", "022726", "",
       40, 41.5, 0, ""},
      {"No dates at all", "", "", "", "", "", "", "", "", "", -1, -1, TASK_TAGGED | TASK_EXPORTED, "One line"},
  };
}

inline void set_date(char *field, const char *date) {
  if (*date) memcpy(field, date, 7);
}

inline OutsideTask task_from_shape(const TaskShape &s) {
  OutsideTask out;
  TaskRecord &t = out.task;
  init_header_record(&t);
  set_field(t.description, 49, s.description);
  set_field(t.project_id, 7, s.project);
  set_field(t.priority, 1, s.priority);
  set_field(t.assigned_to, 12, s.assigned);
  set_field(t.recorded_by, 12, s.recorded);
  set_field(t.systems_affected, 16, s.systems);
  set_date(t.date_reported, s.reported);
  set_date(t.deadline, s.deadline);
  set_date(t.date_completed, s.completed);
  set_date(t.start_date, s.start);
  if (s.budget >= 0) set_hours(t.hours_budgeted, s.budget);
  if (s.worked >= 0) set_hours(t.hours_worked, s.worked);
  t.flags = static_cast<unsigned char>(s.flags);
  FieldLoss loss;
  out.memo = memo_from_text(s.memo, &loss);
  t.memo_mark = out.memo.empty() ? ' ' : '+';
  return out;
}

// The directory id the fixture gives its data directory, and the uuid of
// its task 1.
constexpr char FIXTURE_DIRECTORY_ID[] = "0123456789abcdef0123456789abcdef";
constexpr char FIXTURE_UUID_PREFIX[] = "01234567-89ab-4cde-a012-3456";

class OpenFormatsTest : public DataDirTest {
 protected:
  ConfigRecord config{};  // TSK.CFG as the test loads it
  TaskIds ids;
  void SetUp() override {
    DataDirTest::SetUp();
    load_configuration(data_directory, &config);  // TSK.CFG and SYS.CFG
    std::string text = std::string("WORKLARK TASKIDS 1 ") + FIXTURE_DIRECTORY_ID + "\n";
    write_file_bytes(path("TASKIDS.CFG"), std::vector<unsigned char>(text.begin(), text.end()));
  }

  // Creates folder `name` holding `shapes` (numbers from SYS.CFG) with their
  // memo files, linked in all lists, and closes it.
  void make_folder(const char *name, const std::vector<TaskShape> &shapes) {
    char code[4];
    ASSERT_EQ(take_folder_code(data_directory, &config, code), 0);
    ASSERT_EQ(task_folder_create(dir.c_str(), name, code), 0);
    TaskFolder folder;
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    for (const TaskShape &shape : shapes) {
      OutsideTask entry = task_from_shape(shape);
      entry.task.task_number = next_task_number(data_directory, +1);
      int record = record_file_allocate(folder.file);
      ASSERT_GT(record, 0);
      ASSERT_NE(write_task(&folder, record, &entry.task), -1);
      ASSERT_EQ(task_link_all(&folder, record, &entry.task), 0);
      ++folder.header.task_count;
      if (!entry.memo.empty()) {
        int fd = open_data_file(dir.c_str(), task_memo_name(&folder, &entry.task), MEMO_EXTENSION, OPEN_REWRITE);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(file_write(fd, entry.memo.data(), static_cast<long>(entry.memo.size())),
                  static_cast<long>(entry.memo.size()));
        file_close(fd);
      }
    }
    ASSERT_EQ(task_folder_write_header(&folder), 0);
    ASSERT_EQ(task_folder_close(&folder), 0);
  }

  std::vector<OutsideTask> folder_tasks(const char *name, bool tagged_only = false) {
    std::vector<OutsideTask> tasks;
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    EXPECT_EQ(collect_tasks(&folder, dir.c_str(), tagged_only, &tasks), 0);
    task_folder_close(&folder);
    return tasks;
  }

  ExportSet export_set(const char *name, bool tagged_only = false) {
    ExportSet set;
    set.tasks = folder_tasks(name, tagged_only);
    TaskFolder folder;
    task_folder_init(&folder);
    EXPECT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
    memcpy(set.folder_code, folder.header.folder_code, 4);
    task_folder_close(&folder);
    memcpy(set.today, "030526", 7);
    std::string error;
    EXPECT_EQ(task_ids_open(dir.c_str(), &ids, false, &error), 0) << error;
    task_ids_close(&ids);
    set.ids = &ids;
    return set;
  }

  // Runs a program with the data directory; standard error joins the output.
  int run(const char *program, const std::string &arguments, std::string *output) {
    return run_command(built_program(program) + " -D '" + dir + "' " + arguments + " 2>&1", output);
  }
  // Writes an input file into the data directory; its quoted path.
  std::string write_input(const std::string &name, const std::string &text) {
    write_file_bytes(path(name), std::vector<unsigned char>(text.begin(), text.end()));
    return "'" + path(name) + "'";
  }

  void expect_sound(const char *name) {
    FolderCheck result;
    EXPECT_EQ(check_folder_file(dir.c_str(), (std::string(name) + ".TSK").c_str(), &result), CHECK_SOUND)
        << result.message;
  }
};

// The stored fields that a transfer through the open formats keeps: all but
// the flags, the links and the task number.
inline bool same_task_fields(const TaskRecord &a, const TaskRecord &b) {
  return memcmp(reinterpret_cast<const char *>(&a) + 1, reinterpret_cast<const char *>(&b) + 1,
                offsetof(TaskRecord, next_link) - 1) == 0;
}
