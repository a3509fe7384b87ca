#include "sync/sync_run.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "config/config_files.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "store/file_names.h"
#include "sync/vtodo_task.h"
#include "sync/vtodo_upload.h"
#include "tasks/reindex.h"
#include "tasks/task_change_record.h"
#include "tasks/task_state.h"

namespace {

// Resources asked for in one calendar-multiget.
constexpr size_t FETCH_BATCH = 200;
// Reads and merges again after a 412 before the task waits for the next run.
constexpr int MERGE_ATTEMPTS = 3;
// Connections that carry the uploads of new tasks at once. More hides the
// round trips to a distant server; a local one (Radicale, Xandikos) takes
// its writes one at a time and neither gains nor loses.
constexpr int UPLOAD_CONNECTIONS = 4;

// A task of the folder as the run holds it.
struct LocalTask {
  OutsideTask task;
  int record = 0;     // 0 for a task not yet in the folder
  bool changed = false;
};

struct Run {
  TaskFolder *folder;
  const char *directory;
  const char *name;
  DavSession *session;
  long long now;
  SyncReport *report;
  SyncState state;
  TaskIds ids;                              // held for the whole run, shared with export and import
  std::map<std::string, unsigned> by_uid;   // id_key of each task's outside UID -> task number
  std::vector<LocalTask> local;
  std::map<unsigned, size_t> by_number;  // task number -> index into local
  std::vector<OutsideTask> downloads;    // new tasks for the folder
  std::vector<std::string> download_uids;  // their UIDs, which find their entries
  bool server_failed = false;            // stop writing to the server, the run is incomplete
  // What the server said changed since the last run (by href key), and the
  // token it gave with it.
  std::map<std::string, DavResource> changed;
  std::set<std::string> removed;
  std::set<std::string> handled;  // href keys of the resources read and merged
  std::string token;
};

std::string said(const DavResult &r) {
  return r.status ? std::to_string(r.status) + " " + r.reason : r.reason;
}

void fail(Run *run, const std::string &what, const DavResult &r) {
  run->server_failed = true;
  if (run->report->failure.empty()) {
    run->report->failure = what + ": " + said(r);
    if (r.status == 401) run->report->failure += " (check the login and password in the netrc file)";
  }
}

void note(Run *run, const char *format, ...) __attribute__((format(printf, 2, 3)));
void note(Run *run, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  run->report->notes.push_back(line);
}

// A memo's lines joined with "\n" written out, for a one-line listing.
std::string one_line(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

std::string own_uid(const Run &run, unsigned number) { return outside_uid(run.ids, number); }

// The base as the server reads it back: the mapping is not exact for every
// value (priority 0 and 1 both go up as 1), so a server change is judged
// against this, never against the folder's spelling.
SyncFields as_server_reads(const Run &run, const SyncFields &fields) {
  OutsideTask task;
  init_header_record(&task.task);
  apply_fields(fields, &task);
  std::string uid, error;
  OutsideTask back;
  std::string data = vtodo_upload(task, "x", run.folder->header.folder_code, run.ids, "");
  if (!task_from_vtodo(data, &back, &uid, &error)) return fields;
  return fields_of_task(back);
}

int read_local(Run *run) {
  std::vector<OutsideTask> tasks;
  if (collect_tasks(run->folder, run->directory, false, &tasks) != 0) return -1;
  std::map<unsigned, int> records;
  uint32_t slots = record_file_slot_count(run->folder->file);
  for (uint32_t n = 1; n < slots; ++n) {
    TaskRecord t;
    int flag = read_task(run->folder, static_cast<int>(n), &t);
    if (flag == -1) return -1;
    unsigned number = t.task_number;  // packed: copied before it is bound to a reference
    if (flag & RECORD_IN_USE) records[number] = static_cast<int>(n);
  }
  for (OutsideTask &t : tasks) {
    unsigned number = t.task.task_number;
    run->by_number[number] = run->local.size();
    run->by_uid[id_key(own_uid(*run, number))] = number;
    run->local.push_back({std::move(t), records[number], false});
  }
  return 0;
}

LocalTask *local_task(Run *run, unsigned number) {
  auto at = run->by_number.find(number);
  return at == run->by_number.end() ? nullptr : &run->local[at->second];
}

// A download of an earlier run that was stopped before it saved its state
// is found again as the new task with the same fields.
void claim_pending(Run *run) {
  std::set<unsigned> known;
  for (const SyncEntry &e : run->state.entries) known.insert(e.task_number);
  std::vector<SyncEntry> kept;
  for (SyncEntry &e : run->state.entries) {
    if (e.task_number == 0) {
      for (LocalTask &t : run->local) {
        unsigned number = t.task.task.task_number;
        if (!known.count(number) && (t.task.task.flags & TASK_NEW) && fields_of_task(t.task) == e.base) {
          e.task_number = number;
          known.insert(number);
          break;
        }
      }
      if (e.task_number == 0) continue;  // never added: it comes down again as new
    }
    kept.push_back(std::move(e));
  }
  run->state.entries = std::move(kept);
}

bool in_state(const Run &run, unsigned number) {
  for (const SyncEntry &e : run.state.entries)
    if (e.task_number == number) return true;
  return false;
}

// Queues a resource as a new task of the folder, recorded in `entry` (a new
// one when null) with task number 0 until the folder has given it one.
void queue_download(Run *run, SyncEntry *entry, const OutsideTask &task, const std::string &uid,
                    const DavResource &res) {
  if (!entry) {
    run->state.entries.emplace_back();
    entry = &run->state.entries.back();
  }
  *entry = SyncEntry{0, uid, res.href, res.etag, false, fields_of_task(task)};
  run->downloads.push_back(task);
  run->download_uids.push_back(uid);
}

// Sends the folder's version of a task over the resource `res`; the entry
// takes the new ETag and base. 412: another client wrote meanwhile; the
// resource is read again into `res` and false comes back for a new merge.
bool send(Run *run, SyncEntry *entry, const LocalTask &t, DavResource *res, bool *retry) {
  *retry = false;
  std::string data = vtodo_upload(t.task, entry->uid, run->folder->header.folder_code, run->ids, res->data);
  DavResult r = dav_put(run->session, entry->href, data, res->etag);
  if (r.status == 412) {
    DavResult again = dav_get(run->session, entry->href, res);
    if (again.ok()) *retry = true;
    else fail(run, "reading task " + std::to_string(t.task.task.task_number) + " again", again);
    return false;
  }
  if (!r.ok()) {
    fail(run, "sending task " + std::to_string(t.task.task.task_number), r);
    return false;
  }
  entry->etag = r.etag;
  entry->base = fields_of_task(t.task);
  return true;
}

// Merges the server's resource into the task and sends the result when the
// folder has changes the server lacks.
void merge_task(Run *run, SyncEntry *entry, LocalTask *t, DavResource res) {
  // Every attempt merges the folder's own version with the latest read.
  const OutsideTask before = t->task;
  const bool changed_before = t->changed;
  for (int attempt = 0; attempt < MERGE_ATTEMPTS && !run->server_failed; ++attempt) {
    t->task = before;
    t->changed = changed_before;
    OutsideTask theirs;
    std::string uid, error;
    if (!task_from_vtodo(res.data, &theirs, &uid, &error)) {
      note(run, "task %u: the server's copy is no task (%s); left alone", t->task.task.task_number, error.c_str());
      return;
    }
    SyncFields local = fields_of_task(t->task), server = fields_of_task(theirs);
    std::vector<FieldConflict> conflicts;
    bool folder_changes, server_changes;
    SyncFields merged = merge_fields(local, entry->base, server, as_server_reads(*run, entry->base), &conflicts,
                                     &folder_changes, &server_changes);
    if (folder_changes) {
      apply_fields(merged, &t->task);
      t->changed = true;
    }
    if (!server_changes) {
      // Nothing to send: the server's version is the agreed one.
      entry->etag = res.etag;
      entry->base = fields_of_task(t->task);
      if (folder_changes) ++run->report->received;
      return;
    }
    bool retry;
    if (send(run, entry, *t, &res, &retry)) {
      for (const FieldConflict &c : conflicts) {
        ++run->report->conflicts;
        // Whole values, however long: the server's is replaced by ours.
        run->report->notes.push_back("task " + std::to_string(t->task.task.task_number) + ": conflict in " +
                                     sync_field_name(c.field) + ": folder \"" + one_line(c.folder_value) +
                                     "\", server \"" + one_line(c.server_value) + "\"; the folder's value kept");
      }
      ++run->report->sent;
      if (folder_changes) ++run->report->received;
      return;
    }
    if (!retry) return;
  }
}

// What changed on the server: the resources to read (href -> ETag) and the
// hrefs gone. Uses the sync token when there is one the server still knows.
bool server_changes(Run *run, const CollectionInfo &info, std::map<std::string, DavResource> *changed,
                    std::set<std::string> *removed, std::string *token) {
  std::map<std::string, const SyncEntry *> known;
  for (const SyncEntry &e : run->state.entries) known[href_key(e.href)] = &e;
  auto take = [&](const DavResource &r) {
    auto at = known.find(href_key(r.href));
    if (at == known.end() || at->second->etag.empty() || at->second->etag != r.etag) (*changed)[href_key(r.href)] = r;
  };
  if (!info.sync_token.empty() || !run->state.token.empty()) {
    SyncDelta delta;
    DavResult r = dav_sync_changes(run->session, run->state.token, &delta);
    if (r.ok()) {
      for (const DavResource &res : delta.changed) take(res);
      for (const std::string &href : delta.removed) removed->insert(href_key(href));
      *token = delta.token;
      return true;
    }
    if (!delta.token_refused) {
      fail(run, "asking the server what changed", r);
      return false;
    }
  }
  std::vector<DavResource> all;
  DavResult r = dav_list_todos(run->session, &all);
  if (!r.ok()) {
    fail(run, "listing the collection", r);
    return false;
  }
  std::set<std::string> present;
  for (const DavResource &res : all) {
    present.insert(href_key(res.href));
    take(res);
  }
  for (const SyncEntry &e : run->state.entries)
    if (!e.gone && e.task_number && !present.count(href_key(e.href))) removed->insert(href_key(e.href));
  *token = info.sync_token;
  return true;
}

bool fetch_all(Run *run, const std::vector<std::string> &hrefs, std::vector<DavResource> *out) {
  for (size_t at = 0; at < hrefs.size(); at += FETCH_BATCH) {
    std::vector<std::string> batch(hrefs.begin() + at, hrefs.begin() + std::min(hrefs.size(), at + FETCH_BATCH));
    std::vector<DavResource> got;
    DavResult r = dav_fetch(run->session, batch, &got);
    if (!r.ok()) {
      fail(run, "reading tasks from the server", r);
      return false;
    }
    out->insert(out->end(), got.begin(), got.end());
  }
  return true;
}

// Writes a changed task's record and memo. 0 or -1.
int write_local(Run *run, LocalTask *t) {
  const char *memo_name = task_memo_name(run->folder, &t->task.task);
  if (t->task.memo.empty()) {
    delete_data_file(run->directory, memo_name, MEMO_EXTENSION);
  } else {
    int fd = open_data_file(run->directory, memo_name, MEMO_EXTENSION, OPEN_REWRITE);
    if (fd < 0) return -1;
    long size = static_cast<long>(t->task.memo.size());
    bool ok = file_write(fd, t->task.memo.data(), size) == size;
    if (file_close(fd) != 0 || !ok) return -1;
  }
  TaskRecord on_disk;
  if (read_task(run->folder, t->record, &on_disk) == -1) return -1;
  // The links stay those of the file; the lists are rebuilt afterwards.
  memcpy(t->task.task.next_link, on_disk.next_link, sizeof on_disk.next_link);
  memcpy(t->task.task.prev_link, on_disk.prev_link, sizeof on_disk.prev_link);
  return write_task(run->folder, t->record, &t->task.task) == -1 ? -1 : 0;
}

bool write_folder(Run *run) {
  bool any = std::any_of(run->local.begin(), run->local.end(), [](const LocalTask &t) { return t.changed; });
  // Changed keys leave the lists out of order until they are rebuilt: cut
  // short, the change is settled by the next open of the folder.
  if (any && task_change_begin(run->folder, run->directory, 0, 0) != 0) return false;
  // The memos are made durable together, before the folder that names them.
  int batch = file_begin_sync_batch(run->directory);
  if (batch < 0) return false;
  for (LocalTask &t : run->local)
    if (t.changed) {
      if (write_local(run, &t) != 0) {
        file_close(batch);
        return false;
      }
    }
  if (file_end_sync_batch(batch) != 0) return false;
  if (any && (rebuild_folder_lists(run->folder) < 0 || task_change_end(run->folder, run->directory) != 0)) return false;
  if (run->downloads.empty()) return true;
  // New task numbers come from SYS.CFG, made when the directory has none.
  ConfigRecord settings;
  if (load_configuration(run->directory, &settings) == CONFIG_UNREADABLE) return false;
  if (add_outside_tasks(run->folder, run->directory, &run->downloads) != ADD_OK) return false;
  for (size_t i = 0; i < run->downloads.size(); ++i)
    for (SyncEntry &e : run->state.entries)
      if (e.task_number == 0 && e.uid == run->download_uids[i]) e.task_number = run->downloads[i].task.task_number;
  run->report->downloaded = static_cast<int>(run->downloads.size());
  return true;
}

// Every synced task whose resource's UID is not the one the export would
// give it (it came down from the server, or was synced before the ids were
// shared) has that UID recorded, so export and sync name it alike. 0 or -1.
int record_uids(Run *run) {
  std::vector<std::pair<uint32_t, std::string>> added;
  for (const SyncEntry &e : run->state.entries) {
    if (e.task_number == 0 || !keepable_id(e.uid) || id_key(e.uid) == id_key(own_uid(*run, e.task_number)))
      continue;
    if (run->ids.outside.count(e.task_number)) continue;  // arrived by import with an id of its own
    added.emplace_back(e.task_number, id_key(e.uid));
  }
  if (added.empty()) return 0;
  if (task_ids_append(&run->ids, added) != 0) return -1;
  for (const auto &a : added) run->by_uid[a.second] = a.first;
  return 0;
}

// The resources to read: changed on the server, or whose task changed here.
std::vector<std::string> resources_to_read(Run *run) {
  std::vector<std::string> hrefs;
  for (const SyncEntry &e : run->state.entries) {
    LocalTask *t = local_task(run, e.task_number);
    std::string key = href_key(e.href);
    if (t && !e.gone && !run->changed.count(key) && !run->removed.count(key) && !(fields_of_task(t->task) == e.base))
      hrefs.push_back(e.href);
  }
  for (const auto &c : run->changed) hrefs.push_back(c.second.href);
  return hrefs;
}

// Merges each resource read into its task, or queues it as a new one.
void take_fetched(Run *run, std::vector<DavResource> *fetched) {
  std::map<std::string, size_t> entry_of, entry_of_uid;  // href key or UID -> index into state.entries
  for (size_t i = 0; i < run->state.entries.size(); ++i) {
    entry_of[href_key(run->state.entries[i].href)] = i;
    entry_of_uid[run->state.entries[i].uid] = i;
  }
  for (DavResource &res : *fetched) {
    if (run->server_failed) break;
    OutsideTask theirs;
    std::string uid, why;
    if (!task_from_vtodo(res.data, &theirs, &uid, &why)) {
      if (why != "no VTODO in the calendar data") note(run, "%s: %s; left alone", res.href.c_str(), why.c_str());
      continue;
    }
    run->handled.insert(href_key(res.href));
    SyncEntry *entry = nullptr;
    if (auto at = entry_of.find(href_key(res.href)); at != entry_of.end()) entry = &run->state.entries[at->second];
    else if (auto by_uid = entry_of_uid.find(uid); by_uid != entry_of_uid.end())
      entry = &run->state.entries[by_uid->second];
    if (!entry) {
      // A VTODO the folder does not know. One of our own whose upload was
      // not recorded (a stopped run) is taken back as that task.
      auto own = run->by_uid.find(id_key(uid));
      unsigned number = own == run->by_uid.end() ? 0 : own->second;
      LocalTask *mine = number ? local_task(run, number) : nullptr;
      if (mine && !in_state(*run, number)) {
        run->state.entries.push_back({number, uid, res.href, res.etag, false, fields_of_task(theirs)});
        merge_task(run, &run->state.entries.back(), mine, res);
      } else {
        queue_download(run, nullptr, theirs, uid, res);
      }
      continue;
    }
    entry->href = res.href;
    LocalTask *t = local_task(run, entry->task_number);
    if (t) {
      entry->gone = false;
      merge_task(run, entry, t, res);
    } else {
      // Deleted here but changed on the server: the change is not lost.
      note(run, "task %u was deleted here but changed on the server; it comes back as a new task",
           entry->task_number);
      queue_download(run, entry, theirs, uid, res);
    }
  }
}

// Deleted on the server: the task is tagged here and the user decides.
// Deleted here: deleted on the server, only over the version last seen.
void settle_deletions(Run *run) {
  std::vector<SyncEntry> kept;
  for (SyncEntry &e : run->state.entries) {
    LocalTask *t = e.task_number ? local_task(run, e.task_number) : nullptr;
    bool gone_there = run->removed.count(href_key(e.href)) && !run->handled.count(href_key(e.href));
    if (e.task_number == 0 || (t && !gone_there)) {
      kept.push_back(e);
    } else if (t) {
      if (!(t->task.task.flags & TASK_TAGGED)) t->changed = true;
      t->task.task.flags |= TASK_TAGGED;
      e.gone = true;
      e.etag.clear();
      kept.push_back(e);
    } else if (gone_there || e.gone) {
      // Gone on both sides: forgotten.
    } else if (run->server_failed) {
      kept.push_back(e);
    } else if (DavResult d = dav_delete(run->session, e.href, e.etag); d.ok() || d.status == 404) {
      ++run->report->deleted;
    } else if (d.status == 412) {
      // Forgotten here, the resource comes down as new at the next run.
      note(run, "task %u was deleted here but changed on the server; it comes back at the next run",
           e.task_number);
    } else {
      fail(run, "deleting task " + std::to_string(e.task_number) + " on the server", d);
      kept.push_back(e);
    }
  }
  run->state.entries = std::move(kept);
}

// A task deleted on the server and changed here since goes up again; one
// left as it was is listed at every run.
void resend_or_list_gone(Run *run) {
  for (SyncEntry &e : run->state.entries) {
    LocalTask *t = local_task(run, e.task_number);
    if (!e.gone || !t) continue;
    bool retry;
    DavResource fresh;
    if (!run->server_failed && !(fields_of_task(t->task) == e.base) && send(run, &e, *t, &fresh, &retry)) {
      e.gone = false;
      ++run->report->uploaded;
    } else {
      note(run, "task %u: deleted on the server; tagged here (delete it here too, or change it to send it again)",
           e.task_number);
    }
  }
}

// Tasks new in the folder go up under their own UID, several at once (a
// first sync sends one PUT per task). Each is If-None-Match: *, so one that
// a stopped run already sent answers 412 and is merged as a task of both
// sides; one not answered goes up at the next run.
void send_new_tasks(Run *run) {
  if (run->server_failed) return;
  std::set<unsigned> synced;
  for (const SyncEntry &e : run->state.entries) synced.insert(e.task_number);
  std::vector<LocalTask *> tasks;
  std::vector<SyncEntry> entries;
  std::vector<DavPut> puts;
  for (LocalTask &t : run->local) {
    unsigned number = t.task.task.task_number;
    if (synced.count(number)) continue;
    SyncEntry entry;
    entry.task_number = number;
    entry.uid = own_uid(*run, number);
    entry.href = href_for_uid(*run->session, entry.uid);
    puts.push_back({entry.href, vtodo_upload(t.task, entry.uid, run->folder->header.folder_code, run->ids, ""), ""});
    tasks.push_back(&t);
    entries.push_back(std::move(entry));
  }
  std::vector<DavResult> results = dav_put_all(run->session, puts, UPLOAD_CONNECTIONS);
  for (size_t i = 0; i < results.size(); ++i) {
    const DavResult &r = results[i];
    SyncEntry &entry = entries[i];
    LocalTask *t = tasks[i];
    std::string number = std::to_string(t->task.task.task_number);
    if (r.ok()) {
      // What was sent is what the server holds: it is not read back.
      entry.etag = r.etag;
      entry.base = fields_of_task(t->task);
      ++run->report->uploaded;
      run->state.entries.push_back(std::move(entry));
    } else if (r.status != 412) {
      fail(run, "sending task " + number, r);
    } else if (!run->server_failed) {
      DavResource there;
      DavResult again = dav_get(run->session, entry.href, &there);
      if (!again.ok()) {
        fail(run, "reading task " + number + " again", again);
        continue;
      }
      OutsideTask theirs;
      std::string uid, why;
      if (task_from_vtodo(there.data, &theirs, &uid, &why)) entry.base = fields_of_task(theirs);
      run->state.entries.push_back(std::move(entry));
      merge_task(run, &run->state.entries.back(), t, there);
    }
  }
}

// The token to keep. The one read at the start predates this run's own
// writes, and a server need not report a resource that was made and deleted
// after a token, so the token is moved past our writes when everything the
// server reports since is our own (ETags we hold); else the older one is
// kept and the next run sorts the others' changes out.
std::string token_after_writes(Run *run, const std::string &token) {
  if (token.empty() || (!run->report->uploaded && !run->report->sent && !run->report->deleted)) return token;
  SyncDelta delta;
  if (!dav_sync_changes(run->session, token, &delta).ok() || delta.token.empty()) return token;
  std::map<std::string, std::string> ours;
  for (const SyncEntry &e : run->state.entries) ours[href_key(e.href)] = e.etag;
  for (const DavResource &r : delta.changed) {
    auto at = ours.find(href_key(r.href));
    if (at == ours.end() || at->second.empty() || at->second != r.etag) return token;
  }
  for (const std::string &href : delta.removed)
    if (ours.count(href_key(href))) return token;
  return delta.token;
}

// The state to record before the folder is written: the downloads about to
// be added as pending, and every task the folder is about to change with
// its entry as the run found it (`found`). Were the merged base recorded
// and the run stopped before the folder took the merge, the next run would
// take the folder's older fields for changes of its own and send them over
// the server's.
SyncState state_before_folder(Run *run, const std::vector<SyncEntry> &found) {
  std::map<unsigned, const SyncEntry *> as_found;
  for (const SyncEntry &e : found)
    if (e.task_number) as_found[e.task_number] = &e;
  SyncState state = run->state;
  state.entries.clear();
  for (const SyncEntry &e : run->state.entries) {
    const LocalTask *t = e.task_number ? local_task(run, e.task_number) : nullptr;
    if (!t || !t->changed) {
      state.entries.push_back(e);
    } else if (auto at = as_found.find(e.task_number); at != as_found.end()) {
      state.entries.push_back(*at->second);
    }
    // else: first met this run; the next run finds it again by its UID.
  }
  return state;
}

std::string state_unwritten(const char *name) {
  return std::string("the sync state ") + name + "." + SYNC_STATE_EXTENSION + " cannot be written";
}

}  // namespace

SyncOutcome run_sync(TaskFolder *folder, const char *directory, const char *name, DavSession *session,
                     long long now, SyncReport *report) {
  Run run;
  run.folder = folder;
  run.directory = directory;
  run.name = name;
  run.session = session;
  run.now = now;
  run.report = report;
  std::string error;
  if (!load_sync_state(directory, name, &run.state, &error)) {
    report->failure = error;
    return SYNC_REFUSED;
  }
  if (!run.state.url.empty() && run.state.url != session->collection_url()) {
    report->failure = std::string("the folder is synced with ") + run.state.url +
                      "; remove " + name + "." + SYNC_STATE_EXTENSION + " to sync it with another collection";
    return SYNC_REFUSED;
  }
  std::string code(folder->header.folder_code, strnlen(folder->header.folder_code, 3));
  if (!run.state.folder_code.empty() && run.state.folder_code != code) {
    report->failure = std::string(name) + "." + SYNC_STATE_EXTENSION + " belongs to another folder (code " +
                      run.state.folder_code + "); remove it to sync this folder afresh";
    return SYNC_REFUSED;
  }
  run.state.folder_code = code;
  CollectionInfo info;
  DavResult r = dav_collection_info(session, &info, run.state.token.empty());
  if (!r.ok()) {
    fail(&run, "the collection", r);
    return SYNC_REFUSED;
  }
  if (!(report->failure = collection_refusal(info)).empty()) return SYNC_REFUSED;
  run.state.url = session->collection_url();
  if (task_ids_open(directory, &run.ids, true, &error) != 0) {
    report->failure = error;
    return SYNC_REFUSED;
  }
  // The ids stay held (locked) until the run returns.
  struct IdsHeld {
    TaskIds *ids;
    ~IdsHeld() { task_ids_close(ids); }
  } held{&run.ids};
  if (read_local(&run) != 0) {
    report->failure = "the folder cannot be read";
    return SYNC_REFUSED;
  }
  claim_pending(&run);
  const std::vector<SyncEntry> found = run.state.entries;

  // The ctag of the end of a run that wrote nothing, unchanged: nothing
  // changed on the server since, and nothing is asked for.
  const std::string last_ctag = run.state.ctag;
  run.state.ctag.clear();  // a state saved before the end names none
  if (!info.ctag.empty() && info.ctag == last_ctag)
    run.token = run.state.token;
  else if (!server_changes(&run, info, &run.changed, &run.removed, &run.token))
    return SYNC_REFUSED;
  std::vector<DavResource> fetched;
  if (!fetch_all(&run, resources_to_read(&run), &fetched)) return SYNC_REFUSED;
  take_fetched(&run, &fetched);
  settle_deletions(&run);
  resend_or_list_gone(&run);
  send_new_tasks(&run);

  // The downloads are recorded as pending before they are added, so a run
  // stopped in between finds them in the folder next time.
  if (!run.downloads.empty()) {
    if (save_sync_state(directory, name, state_before_folder(&run, found)) != 0) {
      report->failure = state_unwritten(name);
      return SYNC_INCOMPLETE;
    }
  }
  if (!write_folder(&run)) {
    report->failure = "the folder could not be written; the next run sends and fetches again";
    return SYNC_INCOMPLETE;
  }
  if (record_uids(&run) != 0) {
    report->failure = std::string("the task ids ") + TASK_IDS_NAME + "." + TASK_IDS_EXTENSION + " cannot be written";
    return SYNC_INCOMPLETE;
  }
  if (!run.server_failed) run.state.token = token_after_writes(&run, run.token);
  // The ctag read at the start is the collection as this run found it; one
  // that wrote to it (or may have) leaves none, and the next run asks.
  bool wrote = report->uploaded || report->sent || report->deleted || run.server_failed;
  run.state.ctag = wrote ? "" : info.ctag;
  if (save_sync_state(directory, name, run.state) != 0) {
    report->failure = state_unwritten(name);
    return SYNC_INCOMPLETE;
  }
  return run.server_failed ? SYNC_INCOMPLETE : SYNC_COMPLETE;
}
