/*
 * Turns a SyncState into the JSON text of the state file and back. Both directions name the base
 * fields through sync_field_name, so a field that saving leaves out because it is empty loads as
 * empty again. Loading insists on the collection's url and the entries, while token, folder code
 * and ctag may be absent and then stay empty. Saving builds the whole text in memory and hands it
 * to file_write_new in one call.
 */
#include "sync/sync_state.h"

#include <nlohmann/json.hpp>

#include "store/file_names.h"

using nlohmann::json;

namespace {

// The state file is read whole; a folder of 32767 tasks needs a few MB.
constexpr long STATE_READ_LIMIT = 64L * 1024 * 1024;

json fields_json(const SyncFields &fields) {
  json out = json::object();
  for (int f = 0; f < SYNC_FIELD_COUNT; ++f)
    if (!fields.value[f].empty()) out[sync_field_name(f)] = fields.value[f];
  return out;
}

// A name that is absent leaves the field as it was, which is empty for a fresh SyncFields. A value
// that is present but not a string refuses the whole object, and fields read before it stay
// filled.
bool fields_from(const json &in, SyncFields *fields) {
  if (!in.is_object()) return false;
  for (int f = 0; f < SYNC_FIELD_COUNT; ++f) {
    auto at = in.find(sync_field_name(f));
    if (at == in.end()) continue;
    if (!at->is_string()) return false;
    fields->value[f] = at->get<std::string>();
  }
  return true;
}

std::string file_name(const char *name) { return std::string(name) + "." + SYNC_STATE_EXTENSION; }

}  // namespace

// On false, `state` may already hold the url and the entries read before the bad one, so callers
// must not use it.
bool load_sync_state(const char *directory, const char *name, SyncState *state, std::string *error) {
  *state = SyncState();
  int fd = open_data_file(directory, name, SYNC_STATE_EXTENSION, OPEN_READ);
  if (fd < 0) {
    if (file_last_failure() == OPEN_FAILED_MISSING) return true;
    *error = "the sync state " + file_name(name) + " cannot be opened";
    return false;
  }
  std::string bytes;
  char buffer[65536];
  long n;
  // A file past the limit is cut short here; the cut JSON then fails to parse and is reported as
  // damaged.
  while ((n = file_read(fd, buffer, sizeof buffer)) > 0 && static_cast<long>(bytes.size()) < STATE_READ_LIMIT)
    bytes.append(buffer, n);
  file_close(fd);
  *error = "the sync state " + file_name(name) + " is damaged";
  if (n < 0) return false;
  // With exceptions off, bad JSON yields a discarded value, which is_object() rejects. That test
  // must come first, because value() throws on anything but an object.
  json doc = json::parse(bytes, nullptr, false);
  if (!doc.is_object() || !doc.value("url", json()).is_string() || !doc.value("entries", json()).is_array())
    return false;
  state->url = doc["url"].get<std::string>();
  if (doc.contains("token") && doc["token"].is_string()) state->token = doc["token"].get<std::string>();
  if (doc.contains("folder") && doc["folder"].is_string()) state->folder_code = doc["folder"].get<std::string>();
  if (doc.contains("ctag") && doc["ctag"].is_string()) state->ctag = doc["ctag"].get<std::string>();
  for (const json &item : doc["entries"]) {
    SyncEntry entry;
    // A missing key reads as null, so it fails the same type test as a value of the wrong type. A
    // negative task number fails too, and a missing base is refused by fields_from.
    if (!item.is_object() || !item.value("uid", json()).is_string() || !item.value("href", json()).is_string() ||
        !item.value("task", json()).is_number_unsigned() || !fields_from(item.value("base", json()), &entry.base))
      return false;
    entry.task_number = item["task"].get<unsigned>();
    entry.uid = item["uid"].get<std::string>();
    entry.href = item["href"].get<std::string>();
    if (item.contains("etag") && item["etag"].is_string()) entry.etag = item["etag"].get<std::string>();
    entry.gone = item.contains("gone") && item["gone"].is_boolean() && item["gone"].get<bool>();
    state->entries.push_back(std::move(entry));
  }
  error->clear();
  return true;
}

int save_sync_state(const char *directory, const char *name, const SyncState &state) {
  json doc = {{"url", state.url}, {"folder", state.folder_code}, {"token", state.token}, {"entries", json::array()}};
  if (!state.ctag.empty()) doc["ctag"] = state.ctag;
  json &entries = doc["entries"];
  for (const SyncEntry &entry : state.entries) {
    json item = {{"task", entry.task_number}, {"uid", entry.uid}, {"href", entry.href}, {"etag", entry.etag},
                 {"base", fields_json(entry.base)}};
    if (entry.gone) item["gone"] = true;
    entries.push_back(std::move(item));
  }
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw and the state would not be written.
  std::string text = doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  return file_write_new(directory, file_name(name).c_str(), text.data(), static_cast<long>(text.size()));
}
