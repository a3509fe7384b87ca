// VTODOs as other clients write them, read into task fields; the upload
// keeps what another client added; the state file refuses damage.
#include <gtest/gtest.h>

#include "data_dir_fixture.h"
#include "openformats/task_text.h"
#include "sync/sync_state.h"
#include "sync/vtodo_task.h"
#include "sync/vtodo_upload.h"

namespace {

// Feeds VTODO text through task_from_vtodo and compares the result field by field, then passes an
// edited task through vtodo_upload together with the text it came from. calendar() puts a case's
// property lines into one VTODO, so each line handed in must end in its own CRLF: END:VTODO
// follows directly. The sync state is tested apart from the calendars, saved to a temporary
// directory, loaded again, and then overwritten with broken text.
std::string calendar(const std::string &lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\n" + lines +
         "END:VTODO\r\nEND:VCALENDAR\r\n";
}

}  // namespace

TEST(VtodoTask, FieldsOfOtherClientsVtodos) {
  // A private X-WORKLARK value does not win by itself: with PRIORITY:1 its 0 is taken, with
  // PRIORITY:5 it is passed over. In the same way a DTSTART of 1 April beats
  // X-WORKLARK-START:20260412, which counts when there is no DTSTART. PRIORITY:0 means undefined
  // in iCalendar and so reads as an empty value.
  struct Case {
    const char *lines;
    const char *field;  // which SyncField to look at, by name
    const char *value;
  } cases[] = {
      {"UID:a\r\nSUMMARY:Call\\, then write\\; done\r\n", "description", "Call, then write; done"},
      {"UID:a\r\nDUE;VALUE=DATE:20260410\r\n", "deadline", "2026-04-10"},
      {"UID:a\r\nDUE;TZID=Europe/Berlin:20260410T230000\r\n", "deadline", "2026-04-10"},
      {"UID:a\r\nDTSTART:20260402T120000Z\r\n", "start", "2026-04-02"},
      {"UID:a\r\nDTSTAMP:20260305T120000Z\r\nSTATUS:COMPLETED\r\n", "completed", "2026-03-05"},
      {"UID:a\r\nCOMPLETED:20260303T100000Z\r\n", "completed", "2026-03-03"},
      {"UID:a\r\nPRIORITY:1\r\n", "priority", "1"},
      {"UID:a\r\nPRIORITY:1\r\nX-WORKLARK-PRIORITY:0\r\n", "priority", "0"},
      {"UID:a\r\nPRIORITY:5\r\nX-WORKLARK-PRIORITY:0\r\n", "priority", "5"},  // changed by a phone
      {"UID:a\r\nDTSTART:20260401T120000Z\r\nX-WORKLARK-START:20260412\r\n", "start", "2026-04-01"},
      {"UID:a\r\nX-WORKLARK-ASSIGNED:BOB\r\n", "assigned", "BOB"},
      {"UID:a\r\nX-WORKLARK-RECORDED:ANN\r\n", "recorded", "ANN"},
      {"UID:a\r\nX-WORKLARK-SYSTEMS:MAIL\\, WEB\r\n", "systems", "MAIL, WEB"},
      {"UID:a\r\nX-WORKLARK-BUDGET:12.50\r\n", "budget", "12.50"},
      {"UID:a\r\nX-WORKLARK-WORKED:3.25\r\n", "worked", "3.25"},
      {"UID:a\r\nDUE;VALUE=DATE:20260410\r\nX-WORKLARK-START:20260412\r\n", "start", "2026-04-12"},
      {"UID:a\r\nPRIORITY:7\r\n", "priority", "7"},
      {"UID:a\r\nPRIORITY:0\r\n", "priority", ""},
      {"UID:a\r\nCATEGORIES:HOME,GARDEN\r\n", "project", "HOME"},
      {"UID:a\r\nDESCRIPTION:first line\\nsecond line\r\n", "memo", "first line\nsecond line"},
  };
  for (const Case &c : cases) {
    // Declared anew for each case, so that a value read in an earlier case cannot make a later one
    // pass.
    OutsideTask task;
    std::string uid, error;
    ASSERT_TRUE(task_from_vtodo(calendar(c.lines), &task, &uid, &error)) << c.lines << error;
    EXPECT_EQ(uid, "a");
    SyncFields fields = fields_of_task(task);
    // Turns the field's name into its index. An unknown name stops the loop at SYNC_FIELD_COUNT,
    // and the assertion then ends the test before fields.value is read past its end.
    int f = 0;
    while (f < SYNC_FIELD_COUNT && std::string(sync_field_name(f)) != c.field) ++f;
    ASSERT_LT(f, SYNC_FIELD_COUNT) << c.field;
    EXPECT_EQ(fields.value[f], c.value) << c.lines;
  }
  OutsideTask task;
  std::string uid, error;
  EXPECT_FALSE(task_from_vtodo(calendar("SUMMARY:no uid\r\n"), &task, &uid, &error));
  EXPECT_EQ(error, "a VTODO without UID");
  EXPECT_FALSE(task_from_vtodo("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", &task, &uid, &error));
  EXPECT_FALSE(task_from_vtodo("garbage", &task, &uid, &error));
  // Outside the years a task holds: the import's refusal, named.
  EXPECT_FALSE(task_from_vtodo(calendar("UID:a\r\nDUE;VALUE=DATE:19500101\r\n"), &task, &uid, &error));
  EXPECT_NE(error.find("DUE is not a date between 1980 and 2079"), std::string::npos) << error;
}

TEST(VtodoUpload, KeepsWhatAnotherClientAddedAndReplacesOnlyChangedFields) {
  std::string theirs = calendar(
      "UID:phone-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Old summary\r\nCATEGORIES:HOME,GARDEN\r\n"
      "X-PHONE-COLOR:red\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:soon\r\n"
      "END:VALARM\r\n");
  OutsideTask task;
  std::string uid, error;
  ASSERT_TRUE(task_from_vtodo(theirs, &task, &uid, &error)) << error;
  // The one edit between reading and uploading, so SUMMARY is the property that has to be
  // replaced.
  set_field(task.task.description, 49, "New summary");
  TaskIds ids;
  ids.directory_id = std::string(32, 'a');
  std::string up = vtodo_upload(task, uid, "ABC", ids, theirs);
  EXPECT_NE(up.find("SUMMARY:New summary"), std::string::npos) << up;
  // Finding the new summary is not enough: a VTODO may hold one SUMMARY at most, so the old line
  // must be gone.
  EXPECT_EQ(up.find("Old summary"), std::string::npos) << up;
  EXPECT_NE(up.find("CATEGORIES:GARDEN"), std::string::npos) << up;  // unchanged project: theirs kept
  EXPECT_NE(up.find("X-PHONE-COLOR:red"), std::string::npos) << up;
  EXPECT_NE(up.find("BEGIN:VALARM"), std::string::npos) << up;
  EXPECT_NE(up.find("UID:phone-1"), std::string::npos) << up;
}

class SyncStateTest : public DataDirTest {};

TEST_F(SyncStateTest, RoundTripsAndRefusesADamagedFile) {
  SyncState state, back;
  state.url = "https://dav.example.org/cal/";
  state.token = "t-1";
  SyncEntry entry;
  entry.task_number = 42;
  entry.uid = "ABC-0000000042@worklark";
  entry.href = "/cal/ABC-0000000042@worklark.ics";
  // The quotes are part of the ETag itself and must come back with it.
  entry.etag = "\"e1\"";
  // UTF-8 bytes for a letter outside ASCII. The second escape ends at the l, which is not a hex
  // digit.
  entry.base.value[FIELD_DESCRIPTION] = "M\xC3\xBCller";
  entry.gone = true;
  state.entries.push_back(entry);
  ASSERT_EQ(save_sync_state(dir.c_str(), "WORK", state), 0);
  std::string error;
  ASSERT_TRUE(load_sync_state(dir.c_str(), "WORK", &back, &error)) << error;
  EXPECT_EQ(back.url, state.url);
  EXPECT_EQ(back.token, "t-1");
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].task_number, 42u);
  EXPECT_EQ(back.entries[0].etag, "\"e1\"");
  EXPECT_TRUE(back.entries[0].gone);
  EXPECT_EQ(back.entries[0].base, entry.base);

  // A value of the wrong type, text that is not JSON, and a wrong type inside an entry all give
  // the same message.
  for (const char *damage : {"{\"url\": 5}", "not json", "{\"url\":\"u\",\"entries\":[{\"task\":\"x\"}]}"}) {
    write_file_bytes(path("WORK.SYN"), std::vector<unsigned char>(damage, damage + strlen(damage)));
    EXPECT_FALSE(load_sync_state(dir.c_str(), "WORK", &back, &error)) << damage;
    EXPECT_EQ(error, "the sync state WORK.SYN is damaged");
  }
  // Nothing was saved under NONE, yet the load succeeds, and it must leave no entries in the
  // reused back.
  EXPECT_TRUE(load_sync_state(dir.c_str(), "NONE", &back, &error));
  EXPECT_TRUE(back.entries.empty());
}
