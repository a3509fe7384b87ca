// The open formats read and written by real programs: a command-line task
// manager (import of our JSON, our import of its export), an iCalendar
// parser and a calendar program, and a CSV reader. A peer that is missing
// fails the test with its name; it never passes unseen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "open_formats_fixture.h"
#include "openformats/task_json.h"
#include "store/dates.h"
#include "tasks/task_state.h"

using nlohmann::json;

namespace {

// Debian's interpreter, which has the icalendar module (another python3 on
// PATH may not).
const char PYTHON[] = "/usr/bin/python3";

// True when `command -v name` finds the program; else the test fails,
// naming the program and the package that brings it.
bool have_peer(const std::string &name, const char *package) {
  // `command -v` takes a bare name or an absolute path, which is why PYTHON can be passed here
  // too. Both a zero exit and some output are asked for before the program counts as found.
  std::string found;
  if (run_command("command -v '" + name + "'", &found) == 0 && !found.empty()) return true;
  // ADD_FAILURE marks the test failed but does not leave it, so each caller has to return by
  // itself when this gives false.
  ADD_FAILURE() << "peer program '" << name << "' not found: install the Debian package " << package;
  return false;
}

// Tries the import in the fixed interpreter and takes the exit status as the answer. The
// interpreter is looked for first, so that a missing python3 is reported under its own name and
// not as a missing module.
bool have_python_module(const char *module, const char *package) {
  if (!have_peer(PYTHON, "python3")) return false;
  std::string output;
  if (run_command(std::string(PYTHON) + " -c 'import " + module + "' 2>&1", &output) == 0) return true;
  ADD_FAILURE() << "Python module '" << module << "' not found for " << PYTHON << ": install the Debian package "
                << package << " (" << output << ")";
  return false;
}

}  // namespace

// Gives each test a folder WORK with the sample tasks and a task manager with its own empty data
// directory. The helpers each run one side through the shell: ours() our programs on `dir`, task()
// the task manager on `task_dir`, python() a script that reads an exported file. They return the
// exit status and put standard error into the output, so a failed assertion can print what the
// program said.
class PeersTest : public OpenFormatsTest {
 protected:
  // Lies inside `dir` and holds the peer's taskrc and its data; it is empty until SetUp has run.
  std::string task_dir;
  // The base SetUp has to come first, because the folder and the peer's directory are made under
  // `dir`. A failed ASSERT here is fatal, and the test body is then not run.
  void SetUp() override {
    OpenFormatsTest::SetUp();
    // The tests count on these being three tasks: three objects in the JSON, three VTODOs, four
    // CSV rows with the header.
    make_folder("WORK", sample_shapes());
    task_dir = dir + "/peer";
    ASSERT_EQ(run_command("mkdir -p '" + task_dir + "/data'", nullptr), 0);
    // The peer's configuration: its data here, no questions, no hooks, and
    // our own attributes declared.
    std::string rc = "data.location=" + task_dir + "/data\nconfirmation=off\nverbose=nothing\nhooks=off\n";
    // Each attribute takes two lines, its type and its label. The peer accepts a name such as
    // wlassigned on its command line as an attribute only when the type is declared; otherwise the
    // word would end up in the description.
    for (int i = 0; i < OWN_ATTRIBUTE_COUNT; ++i) {
      rc += std::string("uda.") + OWN_ATTRIBUTES[i].name + ".type=" + OWN_ATTRIBUTES[i].type + "\n";
      rc += std::string("uda.") + OWN_ATTRIBUTES[i].name + ".label=" + OWN_ATTRIBUTES[i].label + "\n";
    }
    // Must be written before the first call of task(), which names this file in TASKRC.
    write_file_bytes(task_dir + "/taskrc", std::vector<unsigned char>(rc.begin(), rc.end()));
  }
  int ours(const char *program, const std::string &arguments, std::string *output) {
    return run_command(built_program(program) + " -D '" + dir + "' " + arguments + " 2>&1", output);
  }
  // Runs the task manager on the throw-away data directory.
  int task(const std::string &arguments, std::string *output) {
    // TASKRC and TASKDATA keep the peer away from the configuration and the tasks of the user who
    // runs the tests. The rc. settings on the command line win over the file, so no question can
    // stop the run and no extra text gets into an export that is parsed as JSON.
    return run_command("TASKRC='" + task_dir + "/taskrc' TASKDATA='" + task_dir +
                           "/data' task rc.confirmation=off rc.verbose=nothing rc.hooks=off " + arguments + " 2>&1",
                       output);
  }
  // The script goes through a file, so its quotes and line breaks need no escaping for the shell.
  // The argument arrives as sys.argv[1]. Each call overwrites script.py.
  int python(const std::string &script, const std::string &argument, std::string *output) {
    std::string file = dir + "/script.py";
    write_file_bytes(file, std::vector<unsigned char>(script.begin(), script.end()));
    return run_command(std::string(PYTHON) + " '" + file + "' '" + argument + "' 2>&1", output);
  }
};

// The way of the data is WORK, out.json, the task manager, back.json, and then a new folder BACK,
// which is compared with WORK task by task.
TEST_F(PeersTest, TaskManagerTakesOurJsonAndGivesTheSameTasksBack) {
  if (!have_peer("task", "taskwarrior")) return;
  std::string output;
  ASSERT_EQ(ours("worklark-export", "WORK --format json -o '" + dir + "/out.json'", &output), 0) << output;
  ASSERT_EQ(task("import '" + dir + "/out.json'", &output), 0) << output;
  ASSERT_EQ(task("export", &output), 0) << output;
  // With `false` as the last argument a parse error throws nothing but gives a discarded value.
  // That is no array, so the next line fails and prints the raw output.
  json exported = json::parse(output, nullptr, false);
  ASSERT_TRUE(exported.is_array()) << output;
  ASSERT_EQ(exported.size(), 3u);
  // The peer kept our stable identities and our attributes.
  for (const json &task : exported) {
    std::string uuid = task["uuid"];
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(uuid.rfind(FIXTURE_UUID_PREFIX, 0), 0u) << uuid;
  }
  // `output` still holds the peer's export here; the import below overwrites it.
  write_file_bytes(dir + "/back.json", std::vector<unsigned char>(output.begin(), output.end()));

  // BACK does not exist yet, so all three tasks must count as added and none as changed.
  ASSERT_EQ(ours("worklark-import", "BACK '" + dir + "/back.json'", &output), 0) << output;
  EXPECT_NE(output.find("BACK: 3 added, 0 changed"), std::string::npos) << output;
  expect_sound("BACK");
  std::vector<OutsideTask> work = folder_tasks("WORK"), back = folder_tasks("BACK");
  // Equal counts and a match for each original below together show that nothing was lost; the loop
  // alone would not notice an extra task.
  ASSERT_EQ(back.size(), work.size());
  // The peer lists its tasks in its own order: match them by description.
  for (const OutsideTask &original : work) {
    const OutsideTask *match = nullptr;
    // Compares the whole field of 50 bytes, 49 characters and the terminator, padding included.
    // This works as a key because the sample descriptions differ from each other.
    for (const OutsideTask &arrived : back)
      if (memcmp(arrived.task.description, original.task.description, 50) == 0) match = &arrived;
    // Fatal, because `match` is dereferenced right below.
    ASSERT_NE(match, nullptr) << field_text(original.task.description, 49);
    // A copy, so that the date can be evened out below without touching what was read from the
    // folder.
    TaskRecord arrived = match->task;
    if (!is_valid_date(original.task.date_reported)) {
      // The peer gives a task without an entry date the day it took it.
      EXPECT_TRUE(is_valid_date(arrived.date_reported));
      // Seven bytes are the six digits of a stored date and its terminator. With the original's
      // value put in, the comparison below covers the other fields and no longer trips over this
      // one.
      memcpy(arrived.date_reported, original.task.date_reported, 7);
    }
    EXPECT_TRUE(same_task_fields(arrived, original.task)) << field_text(original.task.description, 49);
    // The memo is held beside the task record and not in it, so same_task_fields cannot cover it.
    EXPECT_EQ(match->memo, original.memo);
  }
}

// Here the tasks begin in the task manager, so they carry identities and field forms that our
// export did not choose. The peer numbers them 1 to 4 in the order they are added, and the
// commands below address them by these numbers.
TEST_F(PeersTest, OurImportReadsWhatTheTaskManagerWrites) {
  if (!have_peer("task", "taskwarrior")) return;
  std::string output;
  ASSERT_EQ(task("add 'Order toner, black' project:Office priority:M due:2026-03-10 wlassigned:JONES wlbudget:2.5",
                 &output),
            0)
      << output;
  ASSERT_EQ(task("add 'Renew the licence' due:2026-04-01", &output), 0) << output;
  // Number 2 is the licence; its annotation should arrive as the memo.
  ASSERT_EQ(task("2 annotate 'Ask purchasing first'", &output), 0) << output;
  ASSERT_EQ(task("add 'Old job'", &output), 0) << output;
  ASSERT_EQ(task("add 'Dropped job'", &output), 0) << output;
  // Number 4 goes before number 3, so 3 still means 'Old job' even if the peer closes gaps in its
  // numbering.
  ASSERT_EQ(task("4 delete", &output), 0) << output;
  ASSERT_EQ(task("3 done", &output), 0) << output;
  ASSERT_EQ(task("export", &output), 0) << output;
  write_file_bytes(dir + "/peer.json", std::vector<unsigned char>(output.begin(), output.end()));

  ASSERT_EQ(ours("worklark-import", "WORK '" + dir + "/peer.json'", &output), 0) << output;
  // The export has four tasks. The deleted one is left out and three are added; the finished one
  // counts as added, since it is kept with a completion date.
  EXPECT_NE(output.find("WORK: 3 added, 0 changed, 1 entry left out"), std::string::npos) << output;
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  // Three sample tasks were in WORK already, and the three new ones join them.
  ASSERT_EQ(tasks.size(), 6u);
  // These point into `tasks`, so the vector must not be changed while they are in use.
  const OutsideTask *toner = nullptr, *licence = nullptr, *old = nullptr;
  for (const OutsideTask &t : tasks) {
    std::string d = field_text(t.task.description, 49);
    if (d == "Order toner, black") toner = &t;
    if (d == "Renew the licence") licence = &t;
    if (d == "Old job") old = &t;
  }
  // A task that was not found would be a null pointer in the checks below, hence the fatal form.
  ASSERT_TRUE(toner && licence && old);
  // The project comes in as Office and is stored in capitals.
  EXPECT_EQ(field_text(toner->task.project_id, 7), "OFFICE");
  // The peer's M becomes 5 on our scale.
  EXPECT_EQ(toner->task.priority[0], '5');
  // Stored dates are month, day, year with two digits each: 2026-03-10 becomes 031026.
  EXPECT_STREQ(toner->task.deadline, "031026");
  EXPECT_EQ(field_text(toner->task.assigned_to, 12), "JONES");
  // Hours are stored as text, right-aligned in seven places with two decimals, so 2.5 gets three
  // blanks in front.
  EXPECT_STREQ(toner->task.hours_budgeted, "   2.50");
  EXPECT_TRUE(is_valid_date(toner->task.date_reported));
  EXPECT_EQ(memo_text(licence->memo), "Ask purchasing first");
  // The list shows a memo by this mark, so it has to be set together with the text.
  EXPECT_EQ(licence->task.memo_mark, '+');
  // Only the validity is checked, because the date is the day on which the test runs.
  EXPECT_TRUE(is_valid_date(old->task.date_completed));
}

// The parser checks each field exactly. The calendar program then shows that an ordinary user's
// import takes the same file, first with to-dos only and then with the deadlines as events too.
TEST_F(PeersTest, CalendarParserAndCalendarProgramReadOurDeadlines) {
  if (!have_python_module("icalendar", "python3-icalendar")) return;
  std::string file = dir + "/work.ics", output;
  ASSERT_EQ(ours("worklark-export", "WORK --format ical -o '" + file + "'", &output), 0) << output;
  // Prints one line for each VTODO, its fields parted by bars. A missing DUE, PRIORITY or
  // DESCRIPTION gives an empty field, and repr keeps a memo of several lines on one line by
  // writing its breaks as \n.
  const char *script = R"(import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for todo in cal.walk('VTODO'):
    due = todo.get('DUE')
    print('|'.join([str(todo['UID']), str(todo['SUMMARY']), due.dt.isoformat() if due else '', str(todo['STATUS']),
                    str(todo.get('PRIORITY', '')), repr(str(todo.get('DESCRIPTION', '')))]))
)";
  ASSERT_EQ(python(script, file, &output), 0) << output;
  // The task without a deadline is a VTODO without DUE.
  EXPECT_EQ(output,
            std::string(FIXTURE_UUID_PREFIX) + "00000001|Printer in room 4 jams, \"again\"|2026-03-10|NEEDS-ACTION|2|"
            "'Toner low; call the vendor.\\n\\nThen the help desk, please.'\n" +
                FIXTURE_UUID_PREFIX + "00000002|M\xC3\xBCller's report|2026-02-28|COMPLETED|1|''\n" +
            FIXTURE_UUID_PREFIX + "00000003|No dates at all||NEEDS-ACTION||'One line'\n");

  // Asked for only here, so the checks of the parser above have run even when the calendar program
  // is missing.
  if (!have_peer("calcurse", "calcurse")) return;
  std::string calendar = dir + "/calendar";
  // With -D the program keeps its data in a directory of the test and leaves the user's own
  // calendar alone.
  ASSERT_EQ(run_command("calcurse -D '" + calendar + "' -i '" + file + "' 2>&1", &output), 0) << output;
  // Without --deadline-events a deadline is only the DUE of a to-do, so no event may appear.
  EXPECT_NE(output.find("0 events / 3 todos"), std::string::npos) << output;
  std::vector<unsigned char> todo = read_file_bytes(calendar + "/todo");
  std::string text(todo.begin(), todo.end());
  EXPECT_NE(text.find("Printer in room 4 jams, \"again\""), std::string::npos) << text;
  EXPECT_NE(text.find("M\xC3\xBCller's report"), std::string::npos) << text;

  // With the deadlines as all-day events the calendar shows each on its day.
  ASSERT_EQ(ours("worklark-export", "WORK --format ical --deadline-events -o '" + file + "'", &output), 0) << output;
  // A second directory, because an import adds to what a calendar already holds and the to-dos of
  // the first import would mix in.
  std::string with_events = dir + "/with-events";
  ASSERT_EQ(run_command("calcurse -D '" + with_events + "' -i '" + file + "' 2>&1", &output), 0) << output;
  // Two events for three tasks: the one without dates has no deadline to show.
  EXPECT_NE(output.find("2 events / 3 todos"), std::string::npos) << output;
  // Input format 4 makes -d read its date as year-month-day; the output keeps the program's own
  // month/day/year.
  ASSERT_EQ(run_command("calcurse -D '" + with_events + "' --input-datefmt 4 -d 2026-03-10 2>&1", &output), 0);
  EXPECT_EQ(output, "03/10/26:\n * Deadline: Printer in room 4 jams, \"again\"\n") << output;
  ASSERT_EQ(run_command("calcurse -D '" + with_events + "' --input-datefmt 4 -d 2026-02-28 2>&1", &output), 0);
  EXPECT_EQ(output, "02/28/26:\n * Deadline: M\xC3\xBCller's report\n") << output;
  // The day after the first deadline must be empty. An all-day event whose end was taken one day
  // too far would show up here.
  ASSERT_EQ(run_command("calcurse -D '" + with_events + "' --input-datefmt 4 -d 2026-03-11 2>&1", &output), 0);
  EXPECT_EQ(output, "");
}

// The file is read by an independent CSV reader and compared as rows of values, so quotes and
// commas within a field are tested by what comes out and not by how they were written. The line
// ends, which the reader hides, are counted separately at the end.
TEST_F(PeersTest, CsvReaderReadsEveryField) {
  if (!have_python_module("csv", "python3")) return;
  std::string file = dir + "/work.csv", output;
  ASSERT_EQ(ours("worklark-export", "WORK --format csv -o '" + file + "'", &output), 0) << output;
  // newline='' hands the line ends to the csv module unchanged, and strict=True makes bad quoting
  // an error instead of a guess. Printing the rows as JSON brings them back here without a second
  // format to parse.
  const char *script = R"(import sys, csv, json
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f, strict=True))))
)";
  ASSERT_EQ(python(script, file, &output), 0) << output;
  json rows = json::parse(output, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << output;
  // The header and three tasks.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], json::parse(R"(["Task Number","Tagged","New","Exported","Recorded By","Date Reported","Project",
    "Priority","Assigned To","Systems Affected","Description","Hours Budgeted","Hours Worked","Deadline",
    "Date Completed","Start Date","Status","Memo"])"));
  // The status is the one of the day the program runs.
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char today[7];
  // tm_year counts from 1900 and tm_mon from 0, so March 2026 is held as 126 and 2 and is passed
  // on as 2026 and 3. `today` has room for six digits and the terminator.
  stored_date_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, today);
  std::string status[3];
  for (int i = 0; i < 3; ++i) {
    // The state is worked out by the program's own rule from the stored task, since an open task's
    // status can change with the day.
    status[i] = task_status_text(task_state(&tasks[i].task, today));
    // The status text may be padded with blanks, which the CSV does not carry. For a text of
    // blanks only, find_last_not_of gives npos, and npos + 1 is 0, so everything is erased.
    status[i].erase(status[i].find_last_not_of(' ') + 1);
  }
  // The raw string is closed and opened again around the status, which is known only at run time.
  // The last column holds the memo mark and not the memo's text.
  EXPECT_EQ(rows[1], json::parse(R"(["0000000001","Y","","","SMITH","2026-03-01","NET","2","JONES","PRINTERS",
    "Printer in room 4 jams, \"again\"","12.50","3.25","2026-03-10","","2026-03-02",")" + status[0] + R"(","+"])"));
  // This task has a completion date, so its status is CLOSED on any day and can be written out
  // here.
  EXPECT_EQ(rows[2], json::parse("[\"0000000002\",\"\",\"\",\"\",\"TBD\",\"2026-02-01\",\"FIN\",\"0\",\"M\xC3\xBCLLER\","
                                 "\"LEDGER\",\"M\xC3\xBCller's report\",\"40.00\",\"41.50\",\"2026-02-28\","
                                 "\"2026-02-27\",\"\",\"CLOSED\",\"\"]"));
  // Counted from 0, column 3 is Exported and column 16 is Status.
  EXPECT_EQ(rows[3][3], "Y");
  EXPECT_EQ(rows[3][16], status[2]);
  // Every row ends with CR LF.
  std::vector<unsigned char> bytes = read_file_bytes(file);
  std::string text(bytes.begin(), bytes.end());
  // Two counts, of all line feeds and of those with a carriage return before them. Both being 4
  // means that no line feed stands alone, neither at a row's end nor inside a field.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lf;
      if (i > 0 && text[i - 1] == '\r') ++crlf;
    }
  EXPECT_EQ(lf, 4u);
  EXPECT_EQ(crlf, 4u);
}

// Control bytes may be in a stored task but not in an exported file, where they appear as
// printable glyphs that the import turns back. The description's literal is split after \x0A
// because the b of "break" is a hex digit and would be read as part of the escape.
TEST_F(PeersTest, StoredControlBytesLeaveAsGlyphsAndComeBackAsTheSameBytes) {
  if (!have_python_module("icalendar", "python3-icalendar") || !have_peer("calcurse", "calcurse")) return;
  // A stored line break, an escape sequence and a bell, in the text and the memo.
  const char *description = "Line\x0A" "break \x1B[31mred\x07";
  std::string shown = glyph_text(description), output;
  // The line break between the two memo lines is added outside glyph_text, so it stays a real
  // break and does not become a glyph.
  std::string memo = glyph_text("memo \x01 smile") + "\n" + glyph_text("second \x1B line");
  // The shapes are stored as the form stores them: the glyphs become the bytes.
  make_folder("CTRL", {{shown.c_str(), "NET", "2", "", "", "", "030126", "031026", "", "", -1, -1, 0, memo.c_str()}});
  // Makes sure that the raw bytes really are in the folder; otherwise the checks below would pass
  // without testing anything.
  ASSERT_EQ(std::string(folder_tasks("CTRL")[0].task.description, strlen(description)), description);
  for (const char *format : {"json", "csv", "ical"}) {
    std::string file = dir + "/ctrl." + format;
    ASSERT_EQ(ours("worklark-export", std::string("CTRL --format ") + format + " -o '" + file + "'", &output), 0);
    std::vector<unsigned char> bytes = read_file_bytes(file);
    // Carriage return and line feed are allowed because the formats end their lines with them. The
    // glyphs are UTF-8 sequences, whose bytes are all 0x80 or above, so they pass as well.
    for (size_t i = 0; i < bytes.size(); ++i)
      EXPECT_TRUE(bytes[i] >= 0x20 || bytes[i] == '\r' || bytes[i] == '\n')
          << format << ": byte " << static_cast<int>(bytes[i]) << " at " << i;
  }
  // Writes the encoded bytes straight to the output buffer, so the result does not depend on the
  // locale's character set.
  const char *script = R"(import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for todo in cal.walk('VTODO'):
    sys.stdout.buffer.write(str(todo['SUMMARY']).encode() + b'\n')
)";
  ASSERT_EQ(python(script, dir + "/ctrl.ical", &output), 0) << output;
  // The parser must see the glyphs; the line feed is the script's own.
  EXPECT_EQ(output, shown + "\n");
  std::string calendar = dir + "/calendar";
  ASSERT_EQ(run_command("calcurse -D '" + calendar + "' -i '" + dir + "/ctrl.ical' 2>&1", &output), 0) << output;
  EXPECT_NE(output.find("1 todo"), std::string::npos) << output;
  // Looks into the calendar's own file, which shows that the glyphs survived being stored there
  // and not just being parsed.
  std::vector<unsigned char> todo = read_file_bytes(calendar + "/todo");
  EXPECT_NE(std::string(todo.begin(), todo.end()).find(shown), std::string::npos);

  // Back through the task manager, every byte as it was.
  if (!have_peer("task", "taskwarrior")) return;
  ASSERT_EQ(task("import '" + dir + "/ctrl.json'", &output), 0) << output;
  ASSERT_EQ(task("export", &output), 0) << output;
  write_file_bytes(dir + "/back.json", std::vector<unsigned char>(output.begin(), output.end()));
  ASSERT_EQ(ours("worklark-import", "BACK '" + dir + "/back.json'", &output), 0) << output;
  std::vector<OutsideTask> before = folder_tasks("CTRL"), after = folder_tasks("BACK");
  ASSERT_EQ(after.size(), 1u);
  // All 50 bytes are compared through std::string with a length, so padding and terminator count
  // too.
  EXPECT_EQ(std::string(after[0].task.description, 50), std::string(before[0].task.description, 50));
  EXPECT_EQ(after[0].memo, before[0].memo);
}

// An empty description is allowed in a folder, but the task manager wants some text. The export
// therefore has to send something that the peer accepts and that the import knows as blank again.
TEST_F(PeersTest, ABlankDescriptionReachesTheTaskManagerAndComesBackBlank) {
  if (!have_peer("task", "taskwarrior")) return;
  std::vector<TaskShape> shapes = sample_shapes();
  shapes.push_back({"", "NET", "3", "", "", "", "030126", "", "", "", -1, -1, 0, ""});
  make_folder("BLANK", shapes);
  std::string output;
  ASSERT_EQ(ours("worklark-export", "BLANK --format json -o '" + dir + "/blank.json'", &output), 0) << output;
  ASSERT_EQ(task("import '" + dir + "/blank.json'", &output), 0) << output;
  ASSERT_EQ(task("count", &output), 0) << output;
  // The three samples and the blank one; a 3 would mean that the peer had refused or merged the
  // blank task.
  EXPECT_EQ(output, "4\n");
  ASSERT_EQ(task("export", &output), 0) << output;
  write_file_bytes(dir + "/back.json", std::vector<unsigned char>(output.begin(), output.end()));
  ASSERT_EQ(ours("worklark-import", "BACK '" + dir + "/back.json'", &output), 0) << output;
  std::vector<OutsideTask> back = folder_tasks("BACK");
  ASSERT_EQ(back.size(), 4u);
  int blank = 0;
  for (const OutsideTask &t : back)
    if (std::string(t.task.description, 50) == std::string(49, ' ') + '\0') ++blank;
  EXPECT_EQ(blank, 1);
}

// Sets the description of the folder's task `number` as the form would.
static void change_description(const std::string &dir, const char *name, uint32_t number, const char *text) {
  TaskFolder folder;
  task_folder_init(&folder);
  ASSERT_EQ(task_folder_open(&folder, dir.c_str(), name), 0);
  // Slot 0 is skipped: the tasks are looked for from slot 1 on.
  for (uint32_t n = 1; n < record_file_slot_count(folder.file); ++n) {
    TaskRecord task;
    int flag = read_task(&folder, static_cast<int>(n), &task);
    // The test for -1 has to come first. As a number -1 has every bit set, so a failed read would
    // otherwise pass the RECORD_IN_USE test and an unread record would be used.
    if (flag == -1 || !(flag & RECORD_IN_USE) || task.task_number != number) continue;
    set_field(task.description, 49, text);
    ASSERT_NE(write_task(&folder, static_cast<int>(n), &task), -1);
  }
  // The folder must be closed before the caller starts one of our programs, which refuse a folder
  // that is in use.
  ASSERT_EQ(task_folder_close(&folder), 0);
}

// Each round goes their export, our import, a change here, our export, their import, a change
// there. If an identity were lost on either leg, a task would be added a second time, and the
// counts of three would catch it.
TEST_F(PeersTest, RoundTripsWithTheTaskManagerKeepEveryTaskOnceAndEveryChange) {
  if (!have_peer("task", "taskwarrior")) return;
  std::string output;
  for (const char *add : {"add 'Order toner' project:Office due:2026-03-10", "add 'Renew the licence'",
                          "add 'Call the vendor' priority:H"})
    ASSERT_EQ(task(add, &output), 0) << output;
  // In round 0 all three tasks are new. From round 1 on, one task differs: "Changed there 0"
  // arrives in round 1, while "Changed here 0" comes back as it was sent and so does not count as
  // a change.
  for (int round = 0; round < 3; ++round) {
    // Adds the round to each failure message, since the same lines run three times.
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(task("export", &output), 0) << output;
    json theirs = json::parse(output);
    ASSERT_EQ(theirs.size(), 3u);
    write_file_bytes(dir + "/theirs.json", std::vector<unsigned char>(output.begin(), output.end()));
    ASSERT_EQ(ours("worklark-import", "TRIP '" + dir + "/theirs.json'", &output), 0) << output;
    EXPECT_NE(output.find(round == 0 ? "TRIP: 3 added, 0 changed" : "TRIP: 0 added, 1 changed"), std::string::npos)
        << output;
    std::vector<OutsideTask> trip = folder_tasks("TRIP");
    ASSERT_EQ(trip.size(), 3u);
    if (round > 0) {
      // Their change of the round before arrived.
      bool found = false;
      // Looks for the text set at the end of the round before, hence round - 1.
      for (const OutsideTask &t : trip) found |= field_text(t.task.description, 49) == "Changed there " + std::to_string(round - 1);
      EXPECT_TRUE(found);
    }
    // A change here, sent back.
    std::string here = "Changed here " + std::to_string(round);
    // The task is named by its number, which stays with it, and not by its place in the folder.
    change_description(dir, "TRIP", trip[0].task.task_number, here.c_str());
    ASSERT_EQ(ours("worklark-export", "TRIP --format json -o '" + dir + "/ours.json'", &output), 0) << output;
    ASSERT_EQ(task("import '" + dir + "/ours.json'", &output), 0) << output;
    ASSERT_EQ(task("export", &output), 0) << output;
    theirs = json::parse(output);
    ASSERT_EQ(theirs.size(), 3u);
    int changed_here = 0;
    // Each comparison adds 0 or 1. Exactly one match means that the change arrived and that no
    // copy was made.
    for (const json &t : theirs) changed_here += t["description"] == here;
    EXPECT_EQ(changed_here, 1);
    // A change there, on another task.
    std::string uuid;
    // Picks a task other than the one just changed here, so the two sides never change the same
    // task within a round and each change can be looked for by itself.
    for (const json &t : theirs)
      if (t["description"] != here) uuid = t["uuid"];
    // Uses the uuid, because the peer's short numbers are not a lasting identity.
    ASSERT_EQ(task(uuid + " modify 'Changed there " + std::to_string(round) + "'", &output), 0) << output;
  }
}

// The peer overwrites a task when it imports one with the same uuid. Two directories with the same
// folder code and task numbers must therefore still give different uuids.
TEST_F(PeersTest, TwoDataDirectoriesExportedIntoOneTaskManagerStayApart) {
  if (!have_peer("task", "taskwarrior")) return;
  // This directory is made here in addition to the fixture's `dir`, and is removed at the end of
  // the test.
  std::string bob = make_temp_dir(), output;
  // Bob's directory has its own folder with a code and task numbers that
  // are the same as this one's.
  std::string input = dir + "/bob.json";
  std::string text = "[{\"description\":\"Bob's one\"},{\"description\":\"Bob's two\"},{\"description\":\"Bob's three\"}]";
  write_file_bytes(input, std::vector<unsigned char>(text.begin(), text.end()));
  // Calls the program directly, because ours() is bound to `dir`. The import creates WORK in Bob's
  // directory.
  ASSERT_EQ(run_command(built_program("worklark-import") + " -D '" + bob + "' WORK '" + input + "' 2>&1", &output), 0)
      << output;
  ASSERT_EQ(run_command(built_program("worklark-export") + " -D '" + bob + "' WORK --format json -o '" + dir +
                            "/bob-out.json' 2>&1",
                        &output),
            0)
      << output;
  ASSERT_EQ(ours("worklark-export", "WORK --format json -o '" + dir + "/alice-out.json'", &output), 0) << output;
  ASSERT_EQ(task("import '" + dir + "/alice-out.json'", &output), 0) << output;
  ASSERT_EQ(task("import '" + dir + "/bob-out.json'", &output), 0) << output;
  ASSERT_EQ(task("export", &output), 0) << output;
  // Three tasks from each side. If the identities clashed, the second import would replace tasks
  // of the first and fewer than six would be left.
  EXPECT_EQ(json::parse(output).size(), 6u);
  remove_tree(bob);
}

// Feeds the import with fields that our folder has no place for. Nothing may be dropped silently:
// each such field has to be named with its count.
TEST_F(PeersTest, TheTaskManagersOwnFilesAreReadAndWhatHasNoHomeIsCounted) {
  if (!have_peer("task", "taskwarrior")) return;
  std::string output;
  // The order matters: the numbers in depends:2, 1 annotate and 2 start refer to the tasks in the
  // order they were added. The closing `list` is there because the peer creates the instances of a
  // recurring task when it runs a report.
  for (const char *command :
       {"add 'Wait for parts' wait:today+30d +hardware +urgent", "add 'Plan the move' scheduled:today+10d until:today+90d",
        "add 'Weekly backup' recur:weekly due:today+3d", "add 'Fix the door' depends:2", "1 annotate 'ordered'",
        "2 start", "list"})
    ASSERT_EQ(task(command, &output), 0) << command << ": " << output;
  // One object per line, as with json.array=off.
  ASSERT_EQ(task("rc.json.array=off export", &output), 0) << output;
  // An export as one array would begin with a bracket; this makes sure that the import below
  // really gets the form with one object on each line.
  ASSERT_EQ(output.substr(0, 1), "{") << output;
  write_file_bytes(dir + "/lines.json", std::vector<unsigned char>(output.begin(), output.end()));
  ASSERT_EQ(ours("worklark-import", "THEIRS '" + dir + "/lines.json'", &output), 0) << output;
  // The template is left out; its instance is named; each field without a
  // home is counted.
  EXPECT_NE(output.find("a deleted task or a recurrence template: left out"), std::string::npos) << output;
  EXPECT_NE(output.find("an instance of the recurring task"), std::string::npos) << output;
  EXPECT_NE(output.find("left out: "), std::string::npos) << output;
  // Both tags sit on one task, so the count is of tasks and not of tags.
  for (const char *field : {"tags on 1", "until on 1", "depends on 1", "recurrence on 1", "scheduled on 1"})
    EXPECT_NE(output.find(field), std::string::npos) << field << " in " << output;
  std::vector<OutsideTask> tasks = folder_tasks("THEIRS");
  // Four: the two dated tasks, the instance of the backup, and the door. The template of the
  // backup is not among them.
  ASSERT_EQ(tasks.size(), 4u);
  for (const OutsideTask &t : tasks) {
    std::string d = field_text(t.task.description, 49);
    // Waiting and started tasks keep when their work begins.
    if (d == "Wait for parts" || d == "Plan the move") {
      // The first gets its start date from `wait`; the second has a `scheduled` date and was also
      // started.
      EXPECT_TRUE(is_valid_date(t.task.start_date)) << d;
    }
    if (d == "Weekly backup") {
      // The instance must bring a due date of its own, as the template it came from is not
      // imported.
      EXPECT_TRUE(is_valid_date(t.task.deadline));
    }
  }
}
