// iCalendar in: files written by calcurse, todoman and python3-icalendar,
// our own export coming back byte for byte, and broken calendars refused
// by their line with nothing added.
#include <gtest/gtest.h>

#include "open_formats_fixture.h"
#include "openformats/ical_import.h"
#include "store/dates.h"

namespace {

// The absolute path passes over a python3 that stands earlier on PATH with packages of its own.
// The icalendar module has to be importable from this interpreter.
const char PYTHON[] = "/usr/bin/python3";

// Asks the shell with command -v and wants both status 0 and a printed path. A missing program
// fails the test rather than skipping it; ADD_FAILURE does not end the test, so callers return
// when this gives false.
bool have(const std::string &program, const char *package) {
  std::string found;
  if (run_command("command -v '" + program + "'", &found) == 0 && !found.empty()) return true;
  ADD_FAILURE() << "peer program '" << program << "' not found: install the Debian package " << package;
  return false;
}

// Compares the text read back from the 49-character description field and gives the first match,
// or nullptr. The pointer goes into the caller's vector, so that vector must outlive it and stay
// unchanged.
const OutsideTask *named(const std::vector<OutsideTask> &tasks, const std::string &description) {
  for (const OutsideTask &t : tasks)
    if (field_text(t.task.description, 49) == description) return &t;
  return nullptr;
}

}  // namespace

using IcalImportTest = OpenFormatsTest;

TEST_F(IcalImportTest, OurOwnExportComesBackByteForByte) {
  std::vector<TaskShape> shapes = sample_shapes();
  // A start after the deadline, which DTSTART cannot carry.
  shapes.push_back({"Late start", "OPS", "7", "ANN", "BOB", "MAIL", "020126", "030126", "", "031526", 1, 0.5, 0, ""});
  // The three sample shapes and the one added above make the 4 tasks that the counts below expect.
  make_folder("WORK", shapes);
  std::string first, second, output;
  ASSERT_EQ(run("worklark-export", "WORK --format ical -o '" + path("work.ics") + "'", &output), 0) << output;
  std::vector<unsigned char> bytes = read_file_bytes(path("work.ics"));
  first.assign(bytes.begin(), bytes.end());
  // Into another folder, then out again: the same calendar.
  ASSERT_EQ(run("worklark-import", "BACK '" + path("work.ics") + "'", &output), 0) << output;
  EXPECT_NE(output.find("BACK: 4 added, 0 changed"), std::string::npos) << output;
  EXPECT_EQ(output.find("left out"), std::string::npos) << output;
  // Without -o the calendar comes on the program's output, so the captured text itself is what
  // gets compared with the file.
  ASSERT_EQ(run("worklark-export", "BACK --format ical", &second), 0) << second;
  // Equal bytes mean that the UIDs survived the trip through BACK and that neither the folder's
  // name nor the numbers it gave its tasks show in the calendar.
  EXPECT_EQ(second, first);
  std::vector<OutsideTask> work = folder_tasks("WORK"), back = folder_tasks("BACK");
  // The loop indexes both vectors by the size of WORK, so a difference in size has to end the test
  // here.
  ASSERT_EQ(back.size(), work.size());
  for (size_t i = 0; i < work.size(); ++i) {
    // The record and the memo are separate parts of an OutsideTask, hence two comparisons. The
    // index in the message tells which shape went wrong.
    EXPECT_TRUE(same_task_fields(back[i].task, work[i].task)) << i;
    EXPECT_EQ(back[i].memo, work[i].memo) << i;
  }
  // Into the folder it came from: every task is already there as it is.
  ASSERT_EQ(run("worklark-import", "WORK '" + path("work.ics") + "'", &output), 0) << output;
  // Here the tasks are recognised as the ones the folder already holds. If they were not, the same
  // file would give 4 added and the folder would hold duplicates.
  EXPECT_NE(output.find("WORK: 0 added, 0 changed, 4 unchanged"), std::string::npos) << output;
  // With the deadline events the to-dos come in once.
  ASSERT_EQ(run("worklark-export", "WORK --format ical --deadline-events -o '" + path("events.ics") + "'", &output), 0);
  ASSERT_EQ(run("worklark-import", "EVENTS '" + path("events.ics") + "'", &output), 0) << output;
  EXPECT_NE(output.find("EVENTS: 4 added, 0 changed"), std::string::npos) << output;
  // The deadline events repeat what the to-dos say, so passing over them must not be reported as a
  // loss.
  EXPECT_EQ(output.find("left out"), std::string::npos) << output;
}

TEST_F(IcalImportTest, CalcurseTodosComeIn) {
  if (!have("calcurse", "calcurse")) return;
  std::string calendar = dir + "/calcurse";
  ASSERT_EQ(run_command("mkdir -p '" + calendar + "'", nullptr), 0);
  // One to-do a line, its priority in brackets. The hex escape for the umlaut ends where it should
  // because the "l" after it is no hex digit; a letter from a to f there would be read into it.
  std::string todo = "[1] Fix the printer\n[5] Call M\xC3\xBCller about the invoice\n";
  write_file_bytes(calendar + "/todo", std::vector<unsigned char>(todo.begin(), todo.end()));
  std::string output;
  // The -D option points calcurse at the directory just made, so the calendar of whoever runs the
  // tests stays out of the result.
  ASSERT_EQ(run_command("calcurse -D '" + calendar + "' -xical > '" + path("calcurse.ics") + "'", &output), 0);
  ASSERT_EQ(run("worklark-import", "WORK '" + path("calcurse.ics") + "'", &output), 0) << output;
  EXPECT_NE(output.find("folder WORK created\nWORK: 2 added, 0 changed"), std::string::npos) << output;
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  const OutsideTask *printer = named(tasks, "Fix the printer");
  const OutsideTask *call = named(tasks, "Call M\xC3\xBCller about the invoice");
  // Both pointers are followed below, and a description that came in altered would leave one of
  // them null.
  ASSERT_TRUE(printer && call) << output;
  // The bracketed digits 1 and 5 arrive as the same digits, with no change of scale.
  EXPECT_EQ(printer->task.priority[0], '1');
  EXPECT_EQ(call->task.priority[0], '5');
  expect_sound("WORK");
}

TEST_F(IcalImportTest, TodomanVdirFilesComeInAndAgainChangeNothing) {
  if (!have("todoman", "todoman")) return;
  std::string vdir = dir + "/vdir/work";
  ASSERT_EQ(run_command("mkdir -p '" + vdir + "'", nullptr), 0);
  // The path is a pattern, so vdir/work becomes a list named after its directory, the one "-l
  // work" asks for. The date format has to agree with the --due argument below.
  std::string config = "path = \"" + dir + "/vdir/*\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                       "default_list = \"work\"\n";
  write_file_bytes(path("todoman.py"), std::vector<unsigned char>(config.begin(), config.end()));
  std::string todoman = "todoman --config '" + path("todoman.py") + "' ";
  std::string output;
  ASSERT_EQ(run_command(todoman + "new -l work --due 2026-03-10 --priority high 'Fix the printer' 2>&1", &output), 0)
      << output;
  ASSERT_EQ(run_command(todoman + "new -l work --location x 'Call the vendor' 2>&1", &output), 0) << output;
  std::string files;
  // Each new to-do became a file of its own. Their order by file name says nothing about which was
  // made first, so the tasks are looked up by description later.
  ASSERT_EQ(run_command("ls '" + vdir + "'/*.ics", &files), 0);
  int count = 0;
  // Splits the listing at its newlines. It relies on ls ending each name with one: a name without
  // it would set end to npos, and at would wrap round to 0.
  for (size_t at = 0; at < files.size();) {
    size_t end = files.find('\n', at);
    std::string file = files.substr(at, end - at);
    at = end + 1;
    ASSERT_EQ(run("worklark-import", "WORK '" + file + "'", &output), 0) << output;
    ASSERT_EQ(run("worklark-import", "WORK '" + file + "'", &output), 0) << output;
    EXPECT_NE(output.find("WORK: 0 added, 0 changed, 1 unchanged"), std::string::npos) << output;
    ++count;
  }
  EXPECT_EQ(count, 2);
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  ASSERT_EQ(tasks.size(), 2u);
  const OutsideTask *printer = named(tasks, "Fix the printer");
  ASSERT_TRUE(printer);
  EXPECT_STREQ(printer->task.deadline, "031026");
  EXPECT_EQ(printer->task.priority[0], '4');
  // No report date was given on the command line, so it depends on the day the test runs, and its
  // validity is what can be checked.
  EXPECT_TRUE(is_valid_date(printer->task.date_reported));
}

TEST_F(IcalImportTest, APythonWrittenCalendarComesIn) {
  std::string found;
  // Importing the module is the check itself. With 2>&1 Python's own complaint lands in the
  // failure message.
  if (run_command(std::string(PYTHON) + " -c 'import icalendar' 2>&1", &found) != 0) {
    ADD_FAILURE() << "python3-icalendar is needed: " << found;
    return;
  }
  setenv("TZ", "UTC", 1);
  // In a raw string the \n of the description stays a backslash and an n, so Python, not C++,
  // turns it into a line break. The comma and semicolon in the summary make the library write
  // escapes that the import has to undo.
  const char *script = R"(import sys, icalendar, datetime, pytz
cal = icalendar.Calendar()
cal.add('prodid', '-//test//python//EN')
cal.add('version', '2.0')
t = icalendar.Todo()
t.add('uid', 'task-1@example.org')
t.add('dtstamp', datetime.datetime(2026, 3, 1, 12, 0, tzinfo=datetime.timezone.utc))
t.add('summary', 'Order toner, black; two boxes')
t.add('due', pytz.timezone('America/New_York').localize(datetime.datetime(2026, 3, 10, 23, 30)))
t.add('dtstart', datetime.date(2026, 3, 2))
t.add('priority', 2)
t.add('categories', ['office', 'supplies'])
t.add('description', 'First line\nSecond line')
t.add('status', 'COMPLETED')
t.add('completed', datetime.datetime(2026, 3, 4, 9, 0, tzinfo=datetime.timezone.utc))
t.add('location', 'Room 4')
cal.add_component(t)
c = icalendar.Todo()
c.add('uid', 'task-2@example.org')
c.add('summary', 'Dropped')
c.add('status', 'CANCELLED')
cal.add_component(c)
open(sys.argv[1], 'wb').write(cal.to_ical())
)";
  // The range stops at strlen, which keeps the literal's closing zero byte out of the script.
  write_file_bytes(path("make.py"), std::vector<unsigned char>(script, script + strlen(script)));
  std::string output;
  ASSERT_EQ(run_command(std::string(PYTHON) + " '" + path("make.py") + "' '" + path("py.ics") + "' 2>&1", &output), 0)
      << output;
  // The command is spelled out here to put TZ=UTC before the program, because the expected days
  // depend on the zone it runs in.
  ASSERT_EQ(run_command("TZ=UTC " + built_program("worklark-import") + " -D '" + dir + "' WORK '" + path("py.ics") +
                            "' 2>&1",
                        &output),
            0)
      << output;
  unsetenv("TZ");
  // The text stops before the line number, which depends on how the library orders and folds its
  // properties.
  EXPECT_NE(output.find("VTODO 2 (line"), std::string::npos) << output;
  EXPECT_NE(output.find("a cancelled to-do: left out"), std::string::npos) << output;
  EXPECT_NE(output.find("WORK: 1 added, 0 changed, 1 entry left out"), std::string::npos) << output;
  // The count is of entries, not values. The first category, "office", becomes the project; the
  // second has no place, and that makes CATEGORIES on 1 entry.
  EXPECT_NE(output.find("left out: CATEGORIES on 1 entry, LOCATION on 1"), std::string::npos) << output;
  std::vector<OutsideTask> tasks = folder_tasks("WORK");
  ASSERT_EQ(tasks.size(), 1u);
  const TaskRecord &t = tasks[0].task;
  EXPECT_EQ(field_text(t.description, 49), "Order toner, black; two boxes");
  // New York is on daylight time by March 10, four hours behind UTC, so the deadline falls at
  // 03:30 on the 11th.
  EXPECT_STREQ(t.deadline, "031126");  // 23:30 in New York is the next day in UTC
  EXPECT_STREQ(t.start_date, "030226");
  EXPECT_STREQ(t.date_completed, "030426");
  EXPECT_EQ(t.priority[0], '2');
  EXPECT_EQ(field_text(t.project_id, 7), "OFFICE");
  EXPECT_EQ(memo_text(tasks[0].memo), "First line\nSecond line");
}

TEST_F(IcalImportTest, ABrokenCalendarIsRefusedByItsLineAndAddsNothing) {
  make_folder("WORK", sample_shapes());
  // Both files are read before the first attempt and compared after the last, so a write by one of
  // the refused imports would show at the end.
  std::vector<unsigned char> before = read_file_bytes(path("WORK.TSK"));
  std::vector<unsigned char> counters = read_file_bytes(path("SYS.CFG"));
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n";
  const std::string good = "BEGIN:VTODO\r\nUID:a\r\nDTSTAMP:20260301T000000Z\r\nSUMMARY:fine\r\nEND:VTODO\r\n";
  // Most texts put a sound to-do before the broken part, so an import that added tasks as it read
  // would leave one behind.
  struct Case {
    std::string text, message;
  } cases[] = {
      {head + good + "BEGIN:VTODO\r\nUID:b\r\nSUMMARY:x\r\nEND:VCALENDAR\r\n", "line 12: END:VCALENDAR where VTODO is open"},
      {head + good + "BEGIN:VTODO\r\nUID:b\r\nDUE:2026-13-45\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
       "VTODO 2 (line 9): DUE is not a date"},
      {head + good + "this is no property\r\nEND:VCALENDAR\r\n", "line 9: a line that does not read as a property"},
      {head + good, "line 1: BEGIN:VCALENDAR without its END"},
      {head + good + "BEGIN:VTODO\r\nUID:a\r\nSUMMARY:twice\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
       "VTODO 2 (line 9): UID a again (VTODO 1 has it)"},
      {head + "BEGIN:VTODO\r\nUID:c\r\nDUE;VALUE=DATE:21260101\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
       "VTODO 1 (line 4): DUE is not a date between 1980 and 2079"},
  };
  for (const Case &c : cases) {
    std::string output;
    EXPECT_EQ(run("worklark-import", "WORK " + write_input("bad.ics", c.text), &output), 1) << c.text;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_NE(output.find("nothing added"), std::string::npos) << output;
  }
  // Told to read a calendar, a file that is none is refused too.
  std::string output;
  // The text is a sound JSON task array, but --format ical settles which reader gets it, and that
  // reader refuses it at its first line.
  EXPECT_EQ(run("worklark-import", "--format ical WORK " + write_input("bad.ics", "[{\"description\":\"x\"}]"), &output),
            1);
  EXPECT_NE(output.find("line 1: the file does not begin with BEGIN:VCALENDAR"), std::string::npos) << output;
  EXPECT_EQ(read_file_bytes(path("WORK.TSK")), before);
  // Leaving the tasks alone is not enough: a refused import must not alter SYS.CFG either.
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), counters);
}

TEST_F(IcalImportTest, ATimeInTheFilesOwnZoneIsTheLocalDayItFallsOn) {
  setenv("TZ", "UTC", 1);
  // The conversion runs inside this process, and localtime_r need not look at a changed TZ by
  // itself, so tzset has to follow setenv.
  tzset();
  // The zone's name is made up, so its offset can come from nowhere but the VTIMEZONE. That block
  // stands after the to-do using it, so the reader cannot depend on having met the zone first.
  // 02:00 less 14 hours is 12:00 UTC the day before.
  std::string calendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
      "BEGIN:VTODO\r\nUID:z\r\nSUMMARY:Far east\r\nDUE;TZID=Custom/Far:20260310T020000\r\nEND:VTODO\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Custom/Far\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+1400\r\nTZOFFSETTO:+1400\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  JsonImport result;
  ASSERT_TRUE(tasks_from_ical(calendar, &result)) << result.error;
  ASSERT_EQ(result.tasks.size(), 1u);
  EXPECT_STREQ(result.tasks[0].task.deadline, "030926");  // 02:00 at +14:00 is the 9th in UTC
  // A VTIMEZONE is used up in working out the day and must not be counted as something lost.
  EXPECT_TRUE(result.left_out.empty());
  unsetenv("TZ");
  tzset();
}

// A category's escapes are undone before it becomes the project, so that
// the project goes out and comes back the same (found by the fuzzer: the
// escapes were kept, and each round trip doubled the backslash).
TEST_F(IcalImportTest, ACategoryIsTakenWithItsEscapesUndone) {
  struct Case {
    const char *value, *project;
  };
  // C++ halves the backslashes, so the file holds one\ntwo, an escaped line break, which becomes a
  // blank: ONE TWO, just 7 characters. A capital \N is a break too, and the blank it leaves in
  // front is dropped. An unescaped comma ends the first category, and the rest does not reach the
  // project.
  const Case cases[] = {{"one\\ntwo", "ONE TWO"}, {"a\\;b", "A;B"}, {"a\\\\b", "A\\B"}, {"\\Nlin tn", "LIN TN"},
                        {"first,second", "FIRST"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // The to-do has neither UID nor SUMMARY and still has to come in, so the project is the one
    // thing under test.
    std::string calendar = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VTODO\r\n") +
                           "CATEGORIES:" + c.value + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    JsonImport result;
    ASSERT_TRUE(tasks_from_ical(calendar, &result)) << result.error;
    ASSERT_EQ(result.tasks.size(), 1u);
    EXPECT_EQ(field_text(result.tasks[0].task.project_id, 7), c.project);
  }
}
