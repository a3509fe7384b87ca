// worklark-sync against real Radicale and Xandikos: first sync, resync,
// changes and deletions on each side, conflicts, a second data directory on
// the same collection, and the faults a run must survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "openformats/task_ids.h"
#include "platform/file_io.h"
#include "sync/sync_run.h"
#include "sync_fixture.h"

namespace {

std::string field(const OutsideTask &t) { return field_text(t.task.description, 49); }

// Returns the first match or null. The pointer leads into `tasks`, so the vector must outlive it
// and stay unchanged.
const OutsideTask *find_task(const std::vector<OutsideTask> &tasks, const std::string &description) {
  for (const OutsideTask &t : tasks)
    if (field(t) == description) return &t;
  return nullptr;
}

// Searches the whole iCalendar text, so `text` may be a property with its value or part of one.
// The pointer leads into `list`: the result of a call with a temporary list may just be compared
// with null.
const DavResource *find_resource(const std::vector<DavResource> &list, const std::string &text) {
  for (const DavResource &r : list)
    if (r.data.find(text) != std::string::npos) return &r;
  return nullptr;
}

}  // namespace

// The data goes in a circle: WORK is sent to the server, comes down into HOME of a second
// directory, is changed there and comes back to WORK. A repeated run in between has to report
// nothing to do.
TEST_P(SyncTest, FirstSyncResyncAndASecondDirectorySeeTheSameTasks) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("3 sent new"), std::string::npos) << out;
  std::vector<DavResource> there = server_tasks();
  ASSERT_EQ(there.size(), 3u);
  // iCalendar escapes a semicolon in text, so the memo's "low; call" goes up as "low\; call".
  EXPECT_NE(find_resource(there, "DESCRIPTION:Toner low\\; call the vendor."), nullptr);

  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here; 0 conflicts"),
            std::string::npos)
      << out;

  // A second data directory with an empty folder of its own.
  std::string other = make_temp_dir();
  char code[4];
  ASSERT_EQ(take_folder_code(data_directory, &config, code), 0);
  ASSERT_EQ(task_folder_create(other.c_str(), "HOME", code), 0);
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_NE(out.find("3 new, 0 changed here"), std::string::npos) << out;
  std::vector<OutsideTask> mine = tasks_in(dir, "WORK"), theirs = tasks_in(other, "HOME");
  ASSERT_EQ(theirs.size(), 3u);
  for (const OutsideTask &t : mine) {
    const OutsideTask *copy = find_task(theirs, field(t));
    ASSERT_NE(copy, nullptr) << field(t);
    EXPECT_EQ(memo_text(copy->memo), memo_text(t.memo));
    EXPECT_EQ(iso_date(copy->task.deadline), iso_date(t.task.deadline));
    EXPECT_EQ(field_text(copy->task.project_id, 7), field_text(t.task.project_id, 7));
    // A task that came down must carry both flags; comparing the masked pair with both bits fails
    // if either is missing.
    EXPECT_EQ(copy->task.flags & (TASK_TAGGED | TASK_NEW), TASK_TAGGED | TASK_NEW);
  }
  expect_sound_in(other, "HOME");
  // Its resync neither sends its downloads back as new nor duplicates them.
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed"), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 3u);
  // A change made in the second directory reaches the first.
  edit_folder(other, "HOME", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "No dates at all") return KEEP;
    // Deadlines are stored as month, day and year in two digits each, so 043026 is 2026-04-30
    // below. The seventh byte copied is the terminator.
    memcpy(t->deadline, "043026", 7);
    return WRITE;
  });
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 1 sent changed"), std::string::npos) << out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 new, 1 changed here"), std::string::npos) << out;
  std::vector<OutsideTask> now = tasks_in(dir, "WORK");
  const OutsideTask *changed = find_task(now, "No dates at all");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(iso_date(changed->task.deadline), "2026-04-30");
  expect_sound_in(dir, "WORK");
  remove_tree(other);
}

// Another client's edit: the text `from` of the resource holding it becomes `to`.
void edit_on_server(const DavServer &server, const std::string &from, const std::string &to) {
  DavSession session;
  std::string why;
  ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
  std::vector<DavResource> listed, fetched;
  ASSERT_TRUE(dav_list_todos(&session, &listed).ok());
  std::vector<std::string> hrefs;
  for (const DavResource &r : listed) hrefs.push_back(r.href);
  ASSERT_TRUE(dav_fetch(&session, hrefs, &fetched).ok());
  const DavResource *r = find_resource(fetched, from);
  ASSERT_NE(r, nullptr) << from;
  std::string data = r->data;
  data.replace(data.find(from), from.size(), to);
  DavResult put = dav_put(&session, r->href, data, r->etag);
  ASSERT_TRUE(put.ok()) << put.status << " " << put.reason;
}

// Another client changes "No dates at all" of sample_shapes and deletes
// the report task; `there` is what the server held before.
void change_and_delete_elsewhere(const DavServer &server, const std::vector<DavResource> &there) {
  edit_on_server(server, "SUMMARY:No dates at all", "SUMMARY:Changed elsewhere");
  DavSession session;
  std::string why;
  ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
  // `there` was fetched before the edit above. Its ETag still holds for the report, as the edit
  // touched another resource. \xC3\xBC is the UTF-8 form of ü; the escape ends at the l, which is
  // not a hex digit.
  const DavResource *r = find_resource(there, "SUMMARY:M\xC3\xBCller");
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(dav_delete(&session, r->href, r->etag).ok());
}

// Another client's new VTODO "From the phone" under `uid`.
void put_phone_task(const DavServer &server, const std::string &uid) {
  DavSession session;
  std::string why;
  ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
  std::string phone = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                      "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:From the phone\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  // The empty ETag makes this a create, so an existing task with this UID would fail the test
  // instead of being overwritten.
  ASSERT_TRUE(dav_put(&session, href_for_uid(session, uid), phone, "").ok());
}

void set_description(TaskRecord *t, const char *text) { set_field(t->description, 49, text); }

// The printer task changes its description and memo on both sides, which gives the two conflicts;
// "No dates at all" changes its priority here and its summary there, which must merge without one.
TEST_P(SyncTest, ChangesOnEachSideMergeAndBothSidesChangingAFieldIsAConflict) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  unsigned printer = 0;
  edit_folder(dir, "WORK", [&](TaskRecord *t) {
    std::string d = field_text(t->description, 49);
    if (d.rfind("Printer", 0) == 0) {
      printer = t->task_number;
      set_field(t->project_id, 7, "OFFICE");  // here only
      set_description(t, "Printer: both sides");
      return WRITE;
    }
    if (d == "No dates at all") {
      set_field(t->priority, 1, "5");  // here, while the server changes the summary
      return WRITE;
    }
    return KEEP;
  });
  edit_on_server(server, "SUMMARY:No dates at all", "SUMMARY:Dated elsewhere");
  // A long memo changed on both sides is listed whole.
  {
    // The folder is opened just for its code, which with the task number gives the memo's file
    // name. It is closed before the sync, which refuses a folder in use.
    TaskFolder folder;
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
    std::string code(folder.header.folder_code, 3);
    task_folder_close(&folder);
    FieldLoss loss;
    std::string memo = memo_from_text("Changed here", &loss);
    write_file_bytes(path(std::string(memo_file_name(code.c_str(), printer)) + ".MMO"),
                     std::vector<unsigned char>(memo.begin(), memo.end()));
  }
  std::string long_memo(1200, 'x');
  // The long text is put before the old memo, with iCalendar's escaped line break between them, so
  // the server's memo is 1200 letters followed by its old text.
  edit_on_server(server, "DESCRIPTION:Toner low", "DESCRIPTION:" + long_memo + "\\nToner low");
  edit_on_server(server, "SUMMARY:Printer in room 4", "SUMMARY:Printer (server)");
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // edit_on_server replaced part of the summary, so "jams, " still follows "Printer (server)" in
  // the server's value.
  EXPECT_NE(out.find("task " + std::to_string(printer) +
                     ": conflict in description: folder \"Printer: both sides\", server \"Printer (server) jams, "),
            std::string::npos)
      << out;
  // The 1200 letters are printed broken into lines, the first after 55 letters, with the break
  // shown as a backslash and n.
  EXPECT_NE(out.find(": conflict in memo: folder \"Changed here\", "
                     "server \"" + long_memo.substr(0, 55) + "\\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("xxxxx\\nToner low; call the vendor.\\n\\nThen the help desk, please.\"; the folder's value kept"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("2 conflicts\n"), std::string::npos) << out;

  std::vector<OutsideTask> here = tasks_in(dir, "WORK");
  // Found by the server's summary and checked for the folder's priority: both changes have to be
  // in the one record.
  const OutsideTask *merged = find_task(here, "Dated elsewhere");
  ASSERT_NE(merged, nullptr) << "the server's change did not come down";
  EXPECT_EQ(merged->task.priority[0], '5');
  ASSERT_NE(find_task(here, "Printer: both sides"), nullptr);
  std::vector<DavResource> there = server_tasks();
  EXPECT_NE(find_resource(there, "PRIORITY:5"), nullptr);
  EXPECT_NE(find_resource(there, "SUMMARY:Printer: both sides"), nullptr);
  EXPECT_NE(find_resource(there, "CATEGORIES:OFFICE"), nullptr);
  expect_sound_in(dir, "WORK");

  // After the conflict both sides hold the folder's value, so a further run has no conflict to
  // list again.
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here; 0 conflicts"),
            std::string::npos)
      << out;
}


// A run that wrote nothing keeps the collection's ctag; while the server
// still has it, the next run asks nothing more. A change here still goes
// up, and once another client changes the collection its changes and
// deletions come down.
TEST_P(SyncTest, AfterARunThatWroteNothingChangesOnEitherSideAreStillSeen) {
  make_folder("WORK", sample_shapes());
  std::string out;
  const std::string none = "0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here";
  // Looks for the quoted key in the raw state file, so it tells whether a ctag was saved, not
  // which one.
  auto kept_ctag = [&] {
    std::vector<unsigned char> bytes = read_file_bytes(path("WORK.SYN"));
    return std::string(bytes.begin(), bytes.end()).find("\"ctag\"") != std::string::npos;
  };
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // This run sent three tasks and so changed the collection: no ctag may be kept from it.
  EXPECT_FALSE(kept_ctag());
  // The first round runs without a kept ctag and saves one; the second starts from it and must
  // leave one in place.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
    EXPECT_NE(out.find(none), std::string::npos) << out;
    EXPECT_TRUE(kept_ctag());
  }
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "No dates at all") return KEEP;
    set_field(t->priority, 1, "7");
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 1 sent changed"), std::string::npos) << out;
  // The upload changed the collection, so the ctag kept before it must be gone.
  EXPECT_FALSE(kept_ctag());
  EXPECT_NE(find_resource(server_tasks(), "PRIORITY:7"), nullptr);
  // One more quiet run saves a ctag again, so that the other client's changes below meet a run
  // that starts with one.
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_TRUE(kept_ctag());

  change_and_delete_elsewhere(server, server_tasks());
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 new, 1 changed here"), std::string::npos) << out;
  EXPECT_NE(out.find(": deleted on the server; tagged here"), std::string::npos) << out;
  EXPECT_NE(find_task(tasks_in(dir, "WORK"), "Changed elsewhere"), nullptr);
}

// Our own X- properties merge as the other fields do: the people and hours
// changed on the server come down, and a change here goes up.
TEST_P(SyncTest, AssignedToAndHoursChangedOnTheServerComeDown) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  edit_on_server(server, "SUMMARY:No dates at all",
                 "SUMMARY:No dates at all\r\nX-WORKLARK-ASSIGNED:CAROL\r\nX-WORKLARK-WORKED:4.50");
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 new, 1 changed here; 0 conflicts"), std::string::npos) << out;
  std::vector<OutsideTask> now = tasks_in(dir, "WORK");
  const OutsideTask *changed = find_task(now, "No dates at all");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(field_text(changed->task.assigned_to, 12), "CAROL");
  EXPECT_EQ(hours_text(changed->task.hours_worked), "4.50");
  expect_sound_in(dir, "WORK");

  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "No dates at all") return KEEP;
    set_hours(t->hours_budgeted, 8);
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 1 sent changed"), std::string::npos) << out;
  std::vector<DavResource> on_server = server_tasks();  // held while `there` points into it
  const DavResource *there = find_resource(on_server, "SUMMARY:No dates at all");
  ASSERT_NE(there, nullptr);
  // The upload of the budget must carry along the name that came down earlier; a write that left
  // it out would erase it on the server.
  EXPECT_NE(there->data.find("X-WORKLARK-BUDGET:8.00"), std::string::npos) << there->data;
  EXPECT_NE(there->data.find("X-WORKLARK-ASSIGNED:CAROL"), std::string::npos) << there->data;
}
// One task is deleted here, another on the server and the third on neither side, so both
// directions run in one sync.
TEST_P(SyncTest, DeletedHereIsDeletedThereAndDeletedThereIsTaggedHere) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) == "No dates at all") return DELETE;
    // The tag is cleared on the tasks that stay, so a tag found after the sync was set by the
    // sync.
    t->flags &= ~TASK_TAGGED;
    return WRITE;
  });
  {
    DavSession session;
    std::string why;
    ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
    const DavResource *r = nullptr;
    std::vector<DavResource> there = server_tasks();
    ASSERT_NE(r = find_resource(there, "SUMMARY:M\xC3\xBCller"), nullptr);
    ASSERT_TRUE(dav_delete(&session, r->href, r->etag).ok());
  }
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("1 deleted on the server"), std::string::npos) << out;
  EXPECT_NE(out.find(": deleted on the server; tagged here"), std::string::npos) << out;
  std::vector<DavResource> there = server_tasks();
  // Of three, one was deleted from here and one by the other client. The folder keeps two, since a
  // deletion on the server just tags the task.
  EXPECT_EQ(there.size(), 1u);
  EXPECT_EQ(find_resource(there, "No dates at all"), nullptr);
  std::vector<OutsideTask> here = tasks_in(dir, "WORK");
  ASSERT_EQ(here.size(), 2u);
  const OutsideTask *kept = find_task(here, "M\xC3\xBCller's report");
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->task.flags & TASK_TAGGED);
  expect_sound_in(dir, "WORK");
  // Left alone, it stays here and is not sent again; changed, it goes up again.
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new"), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 1u);
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "M\xC3\xBCller's report") return KEEP;
    set_description(t, "Report: wanted after all");
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // The server no longer has this task, so the change goes up as a new one and brings the count
  // from 1 to 2.
  EXPECT_NE(out.find("1 sent new"), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 2u);
}

// A run killed after its uploads, before it saved its state: the next run
// finds its own VTODOs by UID and neither sends nor fetches duplicates.
TEST_P(SyncTest, UploadsWithoutTheirStateAreFoundAgainByUid) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // The uploads are done at this point, so removing the state file has the same effect as the
  // kill. The return value also shows that the file was there.
  ASSERT_EQ(remove(path("WORK.SYN").c_str()), 0);
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "No dates at all") return KEEP;
    set_field(t->description, 49, "Changed meanwhile");
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // The edited task counts as changed, not new, since its VTODO is recognised by UID; the two
  // others need no write.
  EXPECT_NE(out.find("0 sent new, 1 sent changed, 0 deleted on the server; 0 new, 0 changed here; 0 conflicts"),
            std::string::npos)
      << out;
  std::vector<DavResource> there = server_tasks();
  EXPECT_EQ(there.size(), 3u);
  EXPECT_NE(find_resource(there, "SUMMARY:Changed meanwhile"), nullptr);
  EXPECT_EQ(tasks_in(dir, "WORK").size(), 3u);
}

namespace {

// The UIDs of the VTODOs in iCalendar text, sorted.
std::set<std::string> todo_uids(const std::string &text) {
  std::set<std::string> uids;
  for (size_t at = text.find("BEGIN:VTODO"); at != std::string::npos; at = text.find("BEGIN:VTODO", at + 1)) {
    // The newline in front ties the match to the start of a line, so a property whose name just
    // ends in UID is passed over. 5 is the length of the newline and "UID:".
    size_t uid = text.find("\nUID:", at);
    if (uid == std::string::npos) break;
    uid += 5;
    uids.insert(text.substr(uid, text.find_first_of("\r\n", uid) - uid));
  }
  return uids;
}

// A set keeps a repeated UID once, so comparing its size with the number of resources shows
// duplicates.
std::set<std::string> uids_of(const std::vector<DavResource> &list) {
  std::set<std::string> uids;
  for (const DavResource &r : list) {
    std::set<std::string> one = todo_uids(r.data);
    uids.insert(one.begin(), one.end());
  }
  return uids;
}

std::string exported(const std::string &directory, const char *name) {
  std::string out;
  EXPECT_EQ(run_command(built_program("worklark-export") + " -D '" + directory + "' " + name + " --format ical 2>&1",
                        &out),
            0)
      << out;
  return out;
}

}  // namespace

// The export and the sync name each task alike: ours by the data
// directory's ids, one that came down by the UID it came with.
TEST_P(SyncTest, ExportAndSyncNameEachTaskWithTheSameUid) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  std::set<std::string> there = uids_of(server_tasks());
  ASSERT_EQ(there.size(), 3u);
  EXPECT_EQ(todo_uids(exported(dir, "WORK")), there);

  // Another client's task comes down under its UID, and goes out with it.
  put_phone_task(server, "phone-77");
  // From here on `there` is the expected set: the three from this directory and the other client's
  // UID, unchanged on its way down and out again.
  there.insert("phone-77");
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("1 new"), std::string::npos) << out;
  EXPECT_EQ(todo_uids(exported(dir, "WORK")), there);

  // A second data directory gets every task under the same UID.
  std::string other = make_temp_dir();
  char code[4];
  ASSERT_EQ(take_folder_code(data_directory, &config, code), 0);
  ASSERT_EQ(task_folder_create(other.c_str(), "HOME", code), 0);
  ASSERT_EQ(sync(other, "HOME", &out), 0) << out;
  EXPECT_EQ(todo_uids(exported(other, "HOME")), there);
  // And neither side sends anything again.
  for (const std::string &d : {dir, other}) {
    ASSERT_EQ(sync(d, d == dir ? "WORK" : "HOME", &out), 0) << out;
    EXPECT_NE(out.find("0 sent new, 0 sent changed"), std::string::npos) << out;
  }
  EXPECT_EQ(uids_of(server_tasks()), there);
  remove_tree(other);
}

// A token the server no longer knows (expired, or a server restored from a
// backup): the run compares the ETags of every VTODO instead.
TEST_P(SyncTest, ATokenTheServerRefusesFallsBackToComparingEtags) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  std::vector<unsigned char> bytes = read_file_bytes(path("WORK.SYN"));
  std::string state(bytes.begin(), bytes.end());
  size_t at = state.find("\"token\": \"");
  ASSERT_NE(at, std::string::npos) << state;
  // The matched key and its opening quote are 10 characters long, so the text lands at the front
  // of the token's value, which the server then does not recognise.
  state.insert(at + 10, "gone-");
  write_file_bytes(path("WORK.SYN"), std::vector<unsigned char>(state.begin(), state.end()));
  // Done after the token is spoiled: the run has to find both changes with no list of changes from
  // the server.
  change_and_delete_elsewhere(server, server_tasks());
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 new, 1 changed here"), std::string::npos) << out;
  EXPECT_NE(out.find(": deleted on the server; tagged here"), std::string::npos) << out;
  EXPECT_NE(find_task(tasks_in(dir, "WORK"), "Changed elsewhere"), nullptr);
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here"),
            std::string::npos)
      << out;
}

namespace {

// `count` tasks with a memo each; `names` keeps their descriptions.
std::vector<TaskShape> bulk_shapes(std::vector<std::string> *names, size_t count) {
  std::vector<TaskShape> many;
  // The strings get their final number before c_str() is taken: growing the vector later could
  // move them and leave the shapes with dangling pointers. `names` has to outlive the shapes for
  // the same reason.
  names->resize(count);
  for (size_t i = 0; i < count; ++i) {
    (*names)[i] = "Task number " + std::to_string(i);
    many.push_back({(*names)[i].c_str(), "BULK", "3", "", "", "", "030126", "040126", "", "", -1, -1, 0, "memo"});
  }
  return many;
}

}  // namespace

TEST_P(SyncTest, ServerStoppedPartWayThenTheNextRunCompletesWithoutDuplicates) {
  std::vector<std::string> names;
  // 300 tasks make the first sync long enough to be cut: the server is told to end after 400 ms,
  // while uploads should still be under way.
  make_folder("WORK", bulk_shapes(&names, 300));
  std::string out;
  int killer = fork();
  if (killer == 0) {
    usleep(400 * 1000);
    kill(server.pid, SIGTERM);
    _exit(0);
  }
  int status = sync(dir, "WORK", &out);
  waitpid(killer, nullptr, 0);
  // The server is a child of this process, not of the killer, so it is reaped here. Setting pid to
  // -1 keeps a later stop from signalling a number the system may have given away.
  waitpid(server.pid, nullptr, 0);
  server.pid = -1;
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("run it again"), std::string::npos) << out;
  expect_sound_in(dir, "WORK");
  std::string why;
  ASSERT_TRUE(server.start_again(&why)) << why;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_EQ(server_tasks().size(), names.size());
  EXPECT_EQ(tasks_in(dir, "WORK").size(), names.size());
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed"), std::string::npos) << out;
}

// Killed while the uploads of a first sync are under way on several
// connections at once, before any state was saved: the next run takes back
// the VTODOs that went up by their UIDs and sends the rest, once each.
TEST_P(SyncTest, KilledDuringTheParallelUploadsTheNextRunCompletesWithoutDuplicates) {
  std::vector<std::string> names;
  make_folder("WORK", bulk_shapes(&names, 300));
  std::string program = built_program("worklark-sync");
  // Started by hand and not with sync(), which returns when the run is over and gives no pid to
  // kill.
  pid_t run = fork();
  if (run == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(program.c_str(), program.c_str(), "-D", dir.c_str(), "--netrc", server.netrc.c_str(), "WORK",
          server.collection_url.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  size_t there = 0;
  // Asks the server every 50 ms, up to 600 times, until at least 20 tasks are up.
  for (int tries = 0; tries < 600 && there < 20; ++tries) {
    usleep(50 * 1000);
    there = server_tasks().size();
  }
  kill(run, SIGKILL);
  int status;
  waitpid(run, &status, 0);
  // A run that had ended by itself would show an exit status instead, and the test would prove
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  there = server_tasks().size();
  ASSERT_GE(there, 20u);
  ASSERT_LT(there, names.size()) << "the run was not cut during its uploads";
  EXPECT_FALSE(file_exists(path("WORK.SYN")));
  expect_sound_in(dir, "WORK");

  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  // How many are sent depends on the moment of the kill, so the match starts after those counts.
  EXPECT_NE(out.find("server; 0 new, 0 changed here; 0 conflicts"), std::string::npos) << out;
  std::vector<DavResource> listed = server_tasks();
  EXPECT_EQ(listed.size(), names.size());
  // As many UIDs as resources means that no task went up twice under another href.
  EXPECT_EQ(uids_of(listed).size(), names.size());
  EXPECT_EQ(tasks_in(dir, "WORK").size(), names.size());
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed, 0 deleted on the server; 0 new, 0 changed here"),
            std::string::npos)
      << out;
}

// A run stopped after it recorded the downloads it was about to add, before
// the folder took them and the server's changes: the next run still brings
// the server's change down and never sends the folder's older value over it.
TEST_P(SyncTest, StoppedBetweenRecordingAndWritingTheFolderTheServersChangeIsKept) {
  make_folder("WORK", sample_shapes());
  std::string out;
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  edit_on_server(server, "SUMMARY:No dates at all", "SUMMARY:Changed elsewhere");
  put_phone_task(server, "phone-9");
  // Up to the state file the run writes nothing on either side, so each
  // stop is tried from the same files until one lands after the state.
  std::string baseline = make_temp_dir();
  // The /. copies the contents of the directory, not the directory itself, so restoring puts the
  // files back at the same paths.
  ASSERT_EQ(run_command("cp -a '" + dir + "'/. '" + baseline + "'/", nullptr), 0);
  const std::vector<unsigned char> state_before = read_file_bytes(path("WORK.SYN"));
  bool stopped_after_state = false;
  // n is the change at which the child is stopped. It goes up by one until the state file differs
  // from before; that is the first stop after the state was written.
  for (int n = 1; n < 40 && !stopped_after_state; ++n) {
    // Earlier rounds may have left files half-way, so each round starts from the baseline.
    ASSERT_EQ(run_command("rm -rf '" + dir + "'/* && cp -a '" + baseline + "'/. '" + dir + "'/", nullptr), 0);
    pid_t child = fork();
    if (child == 0) {
      // The stop is set in the child, so it counts the changes of this run alone and ends the
      // child, not the test. run_sync is called directly because the fault has to be in the same
      // process.
      fault_stop_at_nth_change(n);
      DavSession session;
      std::string why;
      TaskFolder folder;
      task_folder_init(&folder);
      if (!session.open(server.collection_url, server.netrc, &why) ||
          task_folder_open(&folder, dir.c_str(), "WORK") != 0)
        _exit(3);
      SyncReport report;
      SyncOutcome outcome = run_sync(&folder, dir.c_str(), "WORK", &session, 0, &report);
      // 0, 3 and 4 are ends that the fault did not cause; the parent accepts FAULT_STOP_STATUS and
      // nothing else.
      _exit(task_folder_close(&folder) == 0 && outcome == SYNC_COMPLETE ? 0 : 4);
    }
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), FAULT_STOP_STATUS) << "the run ended before it wrote the folder, at change " << n;
    stopped_after_state = read_file_bytes(path("WORK.SYN")) != state_before;
  }
  remove_tree(baseline);
  ASSERT_TRUE(stopped_after_state);
  expect_sound_in(dir, "WORK");

  // Nothing may be sent: the folder may still hold the old summary, and sending it would undo the
  // other client's change.
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 0 sent changed"), std::string::npos) << out;
  std::vector<OutsideTask> here = tasks_in(dir, "WORK");
  EXPECT_EQ(here.size(), 4u);
  EXPECT_NE(find_task(here, "Changed elsewhere"), nullptr);
  EXPECT_NE(find_task(here, "From the phone"), nullptr);
  std::vector<DavResource> there = server_tasks();
  EXPECT_EQ(there.size(), 4u);
  EXPECT_NE(find_resource(there, "SUMMARY:Changed elsewhere"), nullptr);
  EXPECT_EQ(find_resource(there, "SUMMARY:No dates at all"), nullptr);
  expect_sound_in(dir, "WORK");
}

// The steps build on one another: until the first good sync below, the collection has to stay
// empty, which shows that the refused runs sent nothing.
TEST_P(SyncTest, RefusalsNameTheirReason) {
  make_folder("WORK", sample_shapes());
  std::string out;
  EXPECT_EQ(sync(dir, "WORK", &out, server.plain_url), 1) << out;
  EXPECT_NE(out.find("not a CalDAV calendar collection; nothing synced"), std::string::npos) << out;
  if (!server.wrong_netrc.empty()) {
    EXPECT_EQ(sync(dir, "WORK", &out, "", server.wrong_netrc), 1) << out;
    EXPECT_NE(out.find("401"), std::string::npos) << out;
    EXPECT_EQ(out.find("not-it"), std::string::npos) << out;
  }
  {
    // Held open by the test while the program runs as another process, which is what makes the
    // folder in use.
    TaskFolder held;
    task_folder_init(&held);
    ASSERT_EQ(task_folder_open(&held, dir.c_str(), "WORK"), 0);
    EXPECT_EQ(sync(dir, "WORK", &out), 1) << out;
    EXPECT_NE(out.find("in use"), std::string::npos) << out;
    task_folder_close(&held);
  }
  {
    // The task ids, held by an import, or damaged: nothing goes up.
    TaskIds held;
    std::string error;
    ASSERT_EQ(task_ids_open(dir.c_str(), &held, true, &error), 0) << error;
    EXPECT_EQ(sync(dir, "WORK", &out), 1) << out;
    EXPECT_NE(out.find("TASKIDS.CFG is in use by another program"), std::string::npos) << out;
    task_ids_close(&held);
    // The good bytes are put back after the damaged run, since the runs below need the ids.
    std::vector<unsigned char> kept = read_file_bytes(path("TASKIDS.CFG"));
    write_file_bytes(path("TASKIDS.CFG"), {'x', '\n'});
    EXPECT_EQ(sync(dir, "WORK", &out), 1) << out;
    EXPECT_NE(out.find("TASKIDS.CFG is damaged"), std::string::npos) << out;
    write_file_bytes(path("TASKIDS.CFG"), kept);
    EXPECT_EQ(server_tasks().size(), 0u);
  }
  // A state file copied beside another folder of the same name.
  std::string elsewhere = make_temp_dir();
  char code[4];
  ASSERT_EQ(take_folder_code(data_directory, &config, code), 0);
  // It shares the name WORK but has its own code, so the copied state file must not be accepted
  // for it.
  ASSERT_EQ(task_folder_create(elsewhere.c_str(), "WORK", code), 0);
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  ASSERT_EQ(run_command("cp '" + dir + "/WORK.SYN' '" + elsewhere + "/'", nullptr), 0);
  EXPECT_EQ(sync(elsewhere, "WORK", &out), 1) << out;
  EXPECT_NE(out.find("WORK.SYN belongs to another folder"), std::string::npos) << out;
  remove_tree(elsewhere);
  EXPECT_EQ(server_tasks().size(), 3u);

  std::string other = server.make_calendar("other");
  // The state ties the folder to the first collection, so the same folder with another URL is
  // refused.
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_EQ(sync(dir, "WORK", &out, other), 1) << out;
  EXPECT_NE(out.find("the folder is synced with " + server.collection_url), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 3u);

  // worklark-check reads the state; a damaged one is reported and refused.
  std::string check = built_program("worklark-check") + " -D '" + dir + "' 2>&1";
  ASSERT_EQ(run_command(check, &out), 0) << out;
  EXPECT_NE(out.find("WORK.SYN: sound, 3 tasks synced with " + server.collection_url), std::string::npos) << out;
  // Two bytes of an unfinished object make the file damaged; worklark-check and the sync must both
  // report it, and the server keeps its three tasks.
  write_file_bytes(path("WORK.SYN"), {'{', '"'});
  EXPECT_EQ(run_command(check, &out), 1) << out;
  EXPECT_NE(out.find("WORK.SYN: the sync state WORK.SYN is damaged"), std::string::npos) << out;
  EXPECT_EQ(sync(dir, "WORK", &out), 1) << out;
  EXPECT_NE(out.find("the sync state WORK.SYN is damaged; nothing synced"), std::string::npos) << out;
  EXPECT_EQ(server_tasks().size(), 3u);
}

// Radicale behind lighttpd, which asks for HTTP Digest and refuses Basic.
class DigestSyncTest : public SyncTest {
 protected:
  // Calls OpenFormatsTest::SetUp and not SyncTest's, which would start a server chosen by
  // GetParam(); a TEST_F has no parameter. The inherited TearDown stops Radicale and lighttpd.
  void SetUp() override {
    OpenFormatsTest::SetUp();
    std::string why;
    ASSERT_TRUE(server.start_digest(&why)) << why;
  }
};

TEST_F(DigestSyncTest, TheRightPasswordSyncsAndAWrongOneIsRefused) {
  make_folder("WORK", sample_shapes());
  std::string out;
  // The wrong password goes first, while the folder has no state, so the refusal cannot depend on
  // an earlier sync.
  EXPECT_EQ(sync(dir, "WORK", &out, "", server.wrong_netrc), 1) << out;
  EXPECT_NE(out.find("401"), std::string::npos) << out;
  EXPECT_NE(out.find("(check the login and password in the netrc file); nothing synced"), std::string::npos) << out;
  EXPECT_EQ(out.find("not-it"), std::string::npos) << out;

  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("3 sent new"), std::string::npos) << out;
  EXPECT_EQ(out.find(server.password), std::string::npos) << out;
  edit_folder(dir, "WORK", [](TaskRecord *t) {
    if (field_text(t->description, 49) != "No dates at all") return KEEP;
    set_field(t->description, 49, "Changed behind the proxy");
    return WRITE;
  });
  ASSERT_EQ(sync(dir, "WORK", &out), 0) << out;
  EXPECT_NE(out.find("0 sent new, 1 sent changed"), std::string::npos) << out;
  std::vector<DavResource> there = server_tasks();
  EXPECT_EQ(there.size(), 3u);
  EXPECT_NE(find_resource(there, "SUMMARY:Changed behind the proxy"), nullptr);
}

// Runs the TEST_P tests of SyncTest once for each server. DigestSyncTest is not among them: it
// uses TEST_F and starts its own server.
INSTANTIATE_TEST_SUITE_P(Servers, SyncTest, ::testing::Values(RADICALE, XANDIKOS),
                         [](const auto &info) { return info.param == RADICALE ? "Radicale" : "Xandikos"; });
