// The JSON task objects: the mapping of each field, the round trip, and
// files that are refused with the first bad entry named.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "open_formats_fixture.h"
#include "openformats/task_json.h"

using nlohmann::json;

// Checks both directions of the JSON mapping within the test's own process: a folder built by the
// fixture goes out through tasks_to_json, and text goes in through tasks_from_json. The import
// fills a JsonImport with the tasks, notes on what was changed or dropped, counts of fields
// without a home, and an error when the text is refused. Dates depend on the process's time zone,
// so tests that expect particular days or hours set TZ, call tzset, and undo both at the end.
class JsonTest : public OpenFormatsTest {};

TEST_F(JsonTest, ExportMapsEveryField) {
  setenv("TZ", "UTC", 1);
  tzset();
  make_folder("WORK", sample_shapes());
  // The text is parsed again, so the checks do not depend on the order of keys or on spacing.
  json tasks = json::parse(tasks_to_json(export_set("WORK")));
  ASSERT_EQ(tasks.size(), 3u);
  const json &first = tasks[0];
  EXPECT_EQ(first["description"], "Printer in room 4 jams, \"again\"");
  EXPECT_EQ(first["status"], "pending");
  EXPECT_EQ(first["entry"], "20260301T000000Z");
  EXPECT_EQ(first["due"], "20260310T000000Z");
  // An open task has no "end" key at all, not an empty one.
  EXPECT_FALSE(first.contains("end"));
  EXPECT_EQ(first["project"], "NET");
  EXPECT_EQ(first["priority"], "H");
  // The letter is too coarse to give the digit back: H stands for 2 here and for 0 in the second
  // task. The digit therefore travels beside it in a field of its own.
  EXPECT_EQ(first["wlpriority"], "2");
  EXPECT_EQ(first["tags"], json::array({"tagged"}));
  EXPECT_EQ(first["annotations"][0]["description"], "Toner low; call the vendor.\n\nThen the help desk, please.");
  EXPECT_EQ(first["wltask"], "0000000001");
  EXPECT_EQ(first["wlassigned"], "JONES");
  EXPECT_EQ(first["wlrecorded"], "SMITH");
  EXPECT_EQ(first["wlsystems"], "PRINTERS");
  EXPECT_EQ(first["wlstart"], "20260302T000000Z");
  // Hours go out as JSON numbers, not strings; the import refuses a value of another type here.
  EXPECT_EQ(first["wlbudget"], 12.5);
  EXPECT_EQ(first["wlworked"], 3.25);
  EXPECT_EQ(first["uuid"], std::string(FIXTURE_UUID_PREFIX) + "00000001");

  const json &closed = tasks[1];
  // The status and "end" go together: the import refuses a completed task without "end", so an
  // export lacking it could not be read back.
  EXPECT_EQ(closed["status"], "completed");
  EXPECT_EQ(closed["end"], "20260227T000000Z");
  EXPECT_EQ(closed["description"], "M\xC3\xBCller's report");
  EXPECT_EQ(closed["priority"], "H");  // 0 is the most urgent digit
  EXPECT_FALSE(closed.contains("tags"));
  EXPECT_FALSE(closed.contains("annotations"));

  const json &bare = tasks[2];
  // Blank fields leave their key out altogether. A reader can then tell "not set" from a value
  // without knowing how a blank is stored.
  for (const char *absent : {"entry", "due", "end", "project", "priority", "wlstart", "wlbudget", "wlassigned"})
    EXPECT_FALSE(bare.contains(absent)) << absent;
  EXPECT_EQ(bare["tags"], json::array({"tagged", "exported"}));
  // Without an entry date the memo's annotation takes a fixed time, never the export's.
  EXPECT_EQ(bare["annotations"][0]["entry"], "19800101T000000Z");
  unsetenv("TZ");
  tzset();
}

TEST_F(JsonTest, ImportOfAnExportGivesTheSameTasks) {
  make_folder("WORK", sample_shapes());
  ExportSet set = export_set("WORK");
  JsonImport result;
  ASSERT_TRUE(tasks_from_json(tasks_to_json(set), &result)) << result.error;
  ASSERT_EQ(result.tasks.size(), set.tasks.size());
  // No notes means that nothing was cut or replaced on the way. A task could pass the field checks
  // below and still have drawn a complaint.
  EXPECT_TRUE(result.notes.empty());
  // No zone is set in this test, so the days have to survive the trip in whatever zone the machine
  // uses.
  for (size_t i = 0; i < set.tasks.size(); ++i) {
    EXPECT_TRUE(same_task_fields(result.tasks[i].task, set.tasks[i].task)) << i;
    EXPECT_EQ(result.tasks[i].memo, set.tasks[i].memo) << i;
  }
}

TEST_F(JsonTest, PriorityLevelsWithoutADigit) {
  JsonImport result;
  ASSERT_TRUE(tasks_from_json(R"([{"description":"a","priority":"H"},{"description":"b","priority":"M"},
    {"description":"c","priority":"L"},{"description":"d"},{"description":"e","priority":"X"}])",
                              &result));
  ASSERT_EQ(result.tasks.size(), 5u);
  // H, M and L take the digits 1, 5 and 9. A missing priority and the unknown X both end up blank,
  // but X alone earns a note, since something was given and lost.
  const char expected[] = {'1', '5', '9', ' ', ' '};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(result.tasks[i].task.priority[0], expected[i]) << i;
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].rfind("entry 5 (line 2): ", 0), 0u) << result.notes[0];
}

TEST_F(JsonTest, WhatCannotBeHeldIsCutAndSaid) {
  std::string long_text(60, 'x');
  JsonImport result;
  ASSERT_TRUE(tasks_from_json("[{\"description\":\"ok\"},{\"description\":\"" + long_text +
                                  "\",\"project\":\"toolongproject\",\"status\":\"waiting\"},"
                                  "{\"description\":\"gone\",\"status\":\"deleted\"}]",
                              &result));
  // The deleted entry is skipped and counted, not refused, and the waiting one is taken as a task,
  // so three entries give two.
  ASSERT_EQ(result.tasks.size(), 2u);
  EXPECT_EQ(result.skipped, 1);
  // Sixty characters went in; the field holds 49.
  EXPECT_EQ(field_text(result.tasks[1].task.description, 49), std::string(49, 'x'));
  EXPECT_EQ(field_text(result.tasks[1].task.project_id, 7), "TOOLONG");  // upper case, as typed in the form
  std::string notes;
  // Joined into one text so that the checks below do not depend on the order of the notes.
  for (const std::string &note : result.notes) notes += note + "\n";
  EXPECT_NE(notes.find("entry 2 (line 1): \"description\" cut to 49 characters"), std::string::npos) << notes;
  EXPECT_NE(notes.find("entry 2 (line 1): \"project\" cut to 7 characters"), std::string::npos) << notes;
  EXPECT_NE(notes.find("entry 3 (line 1): a deleted task"), std::string::npos) << notes;

  // Characters the code page lacks are named with their entry and field;
  // the code page's own (the glyphs of the control bytes) are kept.
  ASSERT_TRUE(tasks_from_json("[{\"description\":\"\u00a7 \u2022 \u263a \u2205\u2208\",\"annotations\":"
                              "[{\"description\":\"caf\u0065\u0301 \u20ac\"}]}]",
                              &result));
  // Each missing character costs one "?", so the text keeps its length, while the note names a run
  // of them together.
  EXPECT_EQ(field_text(result.tasks[0].task.description, 49), "\u00a7 \u2022 \u263a ??");
  // The input spells the accented letter as an e followed by a combining accent. The two must be
  // joined into one character first, or the accent would be replaced on its own.
  EXPECT_EQ(memo_text(result.tasks[0].memo), "caf\u00e9 ?");
  // The whole list is compared, and result was already used above, so this also shows that a new
  // call drops the notes of the one before.
  EXPECT_EQ(result.notes, (std::vector<std::string>{
                              "entry 1 (line 1): \"description\": \"\u2205\u2208\" not in the code page, replaced by \"?\"",
                              "entry 1 (line 1): the memo: \"\u20ac\" not in the code page, replaced by \"?\""}));
}

TEST_F(JsonTest, BadFilesAreRefusedNamingTheEntryByItsPlaceAndLine) {
  struct Case {
    std::string bytes, error;
  } cases[] = {
      {"", "line 1: the file is empty"},
      {"\"tasks\"", "line 1: the file is not an array of task objects"},
      {"[{\"description\":\"a\"},\n 7]", "entry 2 (line 2): not an object"},
      {"[{\"description\":\"a\"}, {\"status\":\"pending\"}]", "entry 2 (line 1): no \"description\""},
      {"[{\"description\":5}]", "entry 1 (line 1): \"description\" is not a string"},
      {"[{\"description\":\"a\"},\n{\"description\":\"b\",\"due\":\"2026-02-30\"}]",
       "entry 2 (line 2): \"due\" is not a date: \"2026-02-30\""},
      {"[{\"description\":\"a\",\"due\":\"2126-02-03\"}]", "entry 1 (line 1): \"due\" is not a date between 1980 and 2079"},
      {"[{\"description\":\"a\",\"entry\":true}]", "entry 1 (line 1): \"entry\" is not a date"},
      {"[{\"description\":\"a\",\"status\":\"completed\"}]", "entry 1 (line 1): a completed task without \"end\""},
      {"[{\"description\":\"a\",\"status\":\"open\"}]", "entry 1 (line 1): \"status\" is not"},
      {"[{\"description\":\"a\",\"wlpriority\":\"12\"}]", "entry 1 (line 1): \"wlpriority\" is not one digit"},
      {"[{\"description\":\"a\",\"wlbudget\":10000}]", "entry 1 (line 1): \"wlbudget\" does not fit"},
      {"[{\"description\":\"a\",\"wlworked\":true}]", "entry 1 (line 1): \"wlworked\" is not a number"},
      {"[{\"description\":\"a\",\"tags\":\"x\"}]", "entry 1 (line 1): \"tags\" is not an array"},
      {"[{\"description\":\"a\",\"annotations\":[{\"entry\":\"x\"}]}]", "entry 1 (line 1): \"annotations\" is not"},
      {"[{\"description\":\"a\"},\n{\"description\":\"b\"},\n{\"description\":\"\xFF\"}]",
       "entry 3 (line 3): not valid JSON"},
      {"[\n{\"description\":\"a\",\n\"due\":x}]", "entry 1 (line 3): not valid JSON"},
      {"[{\"description\":\"a\"},{\"description\":\"b\"", "line 1: the entry has no end"},
      // A comma after the last entry is blamed, not the entry before it.
      {"[\n{\"description\":\"a\"},\n{\"description\":\"b\"},\n]", "line 4: a comma after the last entry"},
      {"[{\"description\":\"a\"}\n{\"description\":\"b\"}]", "line 2: a comma missing after the entry that begins on line 1"},
      {"[{\"description\":\"a\"}] x", "line 1: text after the end of the array"},
      // One object per line.
      {"{\"description\":\"a\"}\n{\"description\":\"b\",\"due\":\"soon\"}\n", "entry 2 (line 2): \"due\" is not a date"},
      {"{\"description\":\"a\"}\n[1]\n", "line 2: not an object where an entry should begin"},
  };
  for (const Case &c : cases) {
    JsonImport result;
    EXPECT_FALSE(tasks_from_json(c.bytes, &result)) << c.bytes;
    // The expected text need only begin the error, so a case can leave out what follows, such as
    // the quoted value.
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.bytes << " -> " << result.error;
    // Several cases have sound entries before the bad one; those must not be handed over either,
    // or a caller could add half a file.
    EXPECT_TRUE(result.tasks.empty());
    EXPECT_TRUE(result.notes.empty());
    // Errors stay in printable ASCII even when the input does not: the case with the byte FF must
    // not put that byte into its message. The test holds whether char is signed or not.
    for (char ch : result.error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << result.error;
  }
}

TEST_F(JsonTest, DatesInEveryFormTheTaskManagerWrites) {
  // A zone behind UTC makes the stored day differ from the written one for early hours, which a
  // run in UTC would not show.
  setenv("TZ", "America/New_York", 1);
  tzset();
  // New York is four hours behind in August, so 02:00Z on the 15th is 22:00 on the 14th, and
  // 02:00+0200 is 20:00 on the 14th. Eight digits are read as a date and ten as seconds since
  // 1970, quoted or not: 1234567889 is 18:31 on February 13, 2009 there.
  struct Case {
    const char *json_value, *stored;
  } cases[] = {
      {"\"20260815T140000Z\"", "081526"},       {"\"2026-08-15T14:00:00Z\"", "081526"},
      {"\"20260815T020000Z\"", "081426"},       // the evening before, here
      {"\"2026-08-15T02:00:00+00:00\"", "081426"}, {"\"2026-08-15T02:00:00+0200\"", "081426"},
      {"\"20151018T144200\"", "101815"},        // no zone: local, the day written
      {"\"2015-10-18T23:42\"", "101815"},       {"\"2026-08-15\"", "081526"},
      {"\"20260815\"", "081526"},               {"\"1234567889\"", "021309"},
      {"1234567889", "021309"},                 {"\"2026-08-15T14:00:00.250Z\"", "081526"},
  };
  for (const Case &c : cases) {
    JsonImport result;
    ASSERT_TRUE(tasks_from_json(std::string("[{\"description\":\"a\",\"due\":") + c.json_value + "}]", &result))
        << c.json_value << ": " << result.error;
    EXPECT_EQ(std::string(result.tasks[0].task.deadline), c.stored) << c.json_value;
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(JsonTest, OneObjectPerLineIsAFileToo) {
  JsonImport result;
  // The empty line between the objects is passed over. The brackets inside the second description
  // must not count when the reader looks for the object's end.
  ASSERT_TRUE(tasks_from_json("{\"description\":\"a\"}\n\n{\"description\":\"b, {not} [an] end\"}\n", &result))
      << result.error;
  ASSERT_EQ(result.tasks.size(), 2u);
  EXPECT_EQ(field_text(result.tasks[1].task.description, 49), "b, {not} [an] end");
}

TEST_F(JsonTest, WhatHasNoHomeIsCountedPerFieldAndInstancesNamed) {
  JsonImport result;
  ASSERT_TRUE(tasks_from_json(
      R"([{"description":"a","tags":["home","tagged"],"wait":"20260901T000000Z","scheduled":"20260801T000000Z"},
{"description":"b","status":"waiting","wait":"20260901T000000Z","until":"20261001T000000Z","depends":"x","estimate":"3h"},
{"description":"c","recur":"weekly","parent":"b28a4283-497c-42ab-adbf-db0521034938","imask":1,"id":3,"urgency":2},
{"description":"t","status":"recurring","recur":"weekly","mask":"--"},
{"description":"d","entry":"20260101T000000Z","annotations":[{"entry":"20260102T000000Z","description":"x"}]},
{"description":"e","entry":"20260101T000000Z","annotations":[{"entry":"20260101T000000Z","description":"x"}]},
{"description":"f","tags":["tagged","new"]}])",
      &result))
      << result.error;
  // Seven entries go in and the template "t" stays out. The instance "c" is kept as an ordinary
  // task.
  ASSERT_EQ(result.tasks.size(), 6u);
  // Scheduled (before wait) and wait are start dates; the waiting task is open.
  EXPECT_STREQ(result.tasks[0].task.start_date, "080126");
  // With no "scheduled" beside it, "wait" itself becomes the start date, so for this entry it is
  // not lost.
  EXPECT_STREQ(result.tasks[1].task.start_date, "090126");
  // Entry "a" loses its wait to the scheduled date and its tag "home"; "b" loses depends, estimate
  // and until. The annotation of "d" is a day later than its entry date and is counted, while that
  // of "e" has the same time and is not. The fields id and urgency are dropped without being
  // counted.
  EXPECT_EQ(result.left_out, (LeftOut{{"wait", 1}, {"tags", 1}, {"depends", 1}, {"estimate", 1}, {"until", 1},
                                      {"recurrence", 1}, {"annotation times", 1}}));
  std::string notes;
  for (const std::string &note : result.notes) notes += note + "\n";
  EXPECT_NE(notes.find("entry 3 (line 3): an instance of the recurring task b28a4283-497c-42ab-adbf-db0521034938"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("entry 4 (line 4): a deleted task or a recurrence template: left out"), std::string::npos)
      << notes;
}

TEST_F(JsonTest, AFileOverTheLimitIsRefusedUnread) {
  // One byte over is the smallest size that must be refused.
  std::string big(JSON_IMPORT_LIMIT + 1, ' ');
  JsonImport result;
  EXPECT_FALSE(tasks_from_json(big, &result));
  // The wording is checked as well as the refusal, to show that the size was the reason and not
  // the blank content.
  EXPECT_NE(result.error.find("larger than"), std::string::npos);
}
