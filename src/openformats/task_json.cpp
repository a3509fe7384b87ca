// The JSON task objects. Export builds one object per task and writes it on
// its own line; import parses the whole file (the library checks the syntax
// and the UTF-8), then checks every entry before it takes any.
#include "openformats/task_json.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "openformats/task_ids.h"
#include "openformats/task_text.h"

using nlohmann::json;
using nlohmann::ordered_json;

const OwnAttribute OWN_ATTRIBUTES[] = {
    {"wltask", "string", "Task Number"},  {"wlpriority", "string", "Priority Digit"},
    {"wlassigned", "string", "Assigned To"}, {"wlrecorded", "string", "Recorded By"},
    {"wlsystems", "string", "Systems Affected"}, {"wlstart", "date", "Start Date"},
    {"wlbudget", "numeric", "Hours Budgeted"}, {"wlworked", "numeric", "Hours Worked"},
    {"wlblank", "string", "Blank Description"},
};

// A task manager refuses a task without description text, so a blank one
// travels as this text with "wlblank" set, and comes back blank.
static const char BLANK_DESCRIPTION[] = "(no description)";
const int OWN_ATTRIBUTE_COUNT = sizeof OWN_ATTRIBUTES / sizeof OWN_ATTRIBUTES[0];

// A digit priority in the three levels of the standard field: 0 is the most
// urgent, as the Priority order lists it first.
static const char *priority_level(char digit) {
  if (digit < '0' || digit > '9') return nullptr;
  if (digit <= '3') return "H";
  if (digit <= '6') return "M";
  return "L";
}

// The digit an outside level stands for when no digit came with it.
static char priority_digit(const std::string &level) {
  if (level == "H") return '1';
  if (level == "M") return '5';
  if (level == "L") return '9';
  return ' ';
}

static void put_text(ordered_json &object, const char *name, const char *field, int width) {
  std::string text = field_text(field, width);
  if (!text.empty()) object[name] = text;
}

static void put_date(ordered_json &object, const char *name, const std::string &stamp) {
  if (!stamp.empty()) object[name] = stamp;
}

static void put_hours(ordered_json &object, const char *name, const char *field) {
  double hours;
  if (hours_value(field, &hours)) object[name] = hours;
}

static ordered_json task_object(const OutsideTask &entry, const ExportSet &set, MidnightStamps *dates) {
  const TaskRecord &t = entry.task;
  ordered_json object;
  object["uuid"] = outside_uuid(*set.ids, t.task_number);
  std::string description = field_text(t.description, 49);
  object["description"] = description.empty() ? BLANK_DESCRIPTION : description;
  bool closed = !dates->of(t.date_completed).empty();
  object["status"] = closed ? "completed" : "pending";
  put_date(object, "entry", dates->of(t.date_reported));
  put_date(object, "due", dates->of(t.deadline));
  if (closed) put_date(object, "end", dates->of(t.date_completed));
  put_text(object, "project", t.project_id, 7);
  if (const char *level = priority_level(t.priority[0])) object["priority"] = level;
  ordered_json tags = ordered_json::array();
  if (t.flags & TASK_TAGGED) tags.push_back("tagged");
  if (t.flags & TASK_NEW) tags.push_back("new");
  if (t.flags & TASK_EXPORTED) tags.push_back("exported");
  if (!tags.empty()) object["tags"] = tags;
  std::string memo = memo_text(entry.memo);
  if (!memo.empty()) {
    // An annotation needs a time; the task's entry serves, else the first
    // day a stored date can name (never the export's time, so that two
    // exports of the same folder are the same bytes).
    std::string when = dates->of(t.date_reported);
    if (when.empty()) when = dates->of(EARLIEST_STORED_DATE);
    object["annotations"] = ordered_json::array({ordered_json{{"entry", when}, {"description", memo}}});
  }
  char number[16];
  snprintf(number, sizeof number, "%010u", t.task_number);
  object["wltask"] = number;
  if (priority_level(t.priority[0])) object["wlpriority"] = std::string(1, t.priority[0]);
  put_text(object, "wlassigned", t.assigned_to, 12);
  put_text(object, "wlrecorded", t.recorded_by, 12);
  put_text(object, "wlsystems", t.systems_affected, 16);
  put_date(object, "wlstart", dates->of(t.start_date));
  put_hours(object, "wlbudget", t.hours_budgeted);
  put_hours(object, "wlworked", t.hours_worked);
  if (description.empty()) object["wlblank"] = "Y";
  return object;
}

std::string tasks_to_json(const ExportSet &set) {
  std::string out = "[";
  out.reserve(set.tasks.size() * 420 + 8);
  MidnightStamps dates;
  bool first = true;
  for (const OutsideTask &entry : set.tasks) {
    out += first ? "\n" : ",\n";
    first = false;
    // Our text is always valid UTF-8; replacing keeps the writer from
    // throwing should it ever not be.
    out += task_object(entry, set, &dates).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  out += "\n]\n";
  return out;
}

namespace {

// Finds where a file that does not parse goes wrong: the library's message
// and the index of the top-level entry it was reading.
class ErrorFinder : public nlohmann::json_sax<json> {
 public:
  int depth = 0;
  long entry = -1;
  std::string message;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t &) override { return value(); }
  bool string(string_t &) override { return value(); }
  bool binary(binary_t &) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t &) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) override {
    message = error.what();
    return false;
  }

 private:
  bool value() {
    if (depth == 1) ++entry;
    return true;
  }
  bool open() {
    value();
    ++depth;
    return true;
  }
  bool close() {
    --depth;
    return true;
  }
};

// The library's message without its code prefix, with bytes that are not
// printable ASCII shown as '?' (it quotes the bytes it could not read).
std::string readable_message(const std::string &message) {
  std::string text = message;
  if (text.rfind("[json.exception", 0) == 0) {
    size_t end = text.find("] ");
    if (end != std::string::npos) text = text.substr(end + 2);
  }
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return text;
}

std::string syntax_error(const std::string &bytes) {
  ErrorFinder finder;
  json::sax_parse(bytes.begin(), bytes.end(), &finder);
  std::string where = finder.entry >= 0 ? "entry " + std::to_string(finder.entry) + ": " : "";
  return where + "not valid JSON: " + readable_message(finder.message);
}

// Checks and converts one entry. Empty string when it is sound, else what is
// wrong with it.
class EntryReader {
 public:
  EntryReader(const json &object, OutsideTask *out, std::vector<std::string> *notes, std::string prefix)
      : object_(object), out_(out), notes_(notes), prefix_(std::move(prefix)) {}

  std::string error;
  bool skip = false;

  void read() {
    TaskRecord &t = out_->task;
    init_header_record(&t);
    std::string status = "pending";
    if (!text_member("status", &status)) return;
    if (status == "deleted" || status == "recurring") {
      skip = true;
      return;
    }
    if (status != "pending" && status != "waiting" && status != "completed") {
      error = "\"status\" is not pending, waiting, completed, deleted or recurring: \"" + status + "\"";
      return;
    }
    const json *description = member("description");
    if (!description) {
      error = "no \"description\"";
      return;
    }
    if (!text_field("description", t.description, 49)) return;
    std::string blank;
    if (!text_member("wlblank", &blank)) return;
    // Blank as it left, unless the text was changed on the way.
    if (blank == "Y" && description->is_string() && description->get_ref<const std::string &>() == BLANK_DESCRIPTION)
      set_field(t.description, 49, "");
    if (!date_field("entry", t.date_reported)) return;
    if (!date_field("due", t.deadline)) return;
    if (!date_field("wlstart", t.start_date)) return;
    if (status == "completed") {
      if (!member("end")) {
        error = "a completed task without \"end\"";
        return;
      }
      if (!date_field("end", t.date_completed)) return;
    }
    if (!text_field("project", t.project_id, 7)) return;
    upper_project(t.project_id);
    if (!text_field("wlassigned", t.assigned_to, 12)) return;
    if (!text_field("wlrecorded", t.recorded_by, 12)) return;
    if (!text_field("wlsystems", t.systems_affected, 16)) return;
    if (!priority_field()) return;
    if (!hours_field("wlbudget", t.hours_budgeted)) return;
    if (!hours_field("wlworked", t.hours_worked)) return;
    if (!tags_field()) return;
    if (!uuid_field()) return;
    annotations_field();
  }

 private:
  const json &object_;
  OutsideTask *out_;
  std::vector<std::string> *notes_;
  std::string prefix_;

  const json *member(const char *name) {
    auto it = object_.find(name);
    return it == object_.end() ? nullptr : &*it;
  }
  void note(const std::string &text) { notes_->push_back(prefix_ + text); }
  void wrong_type(const char *name, const char *wanted) {
    error = std::string("\"") + name + "\" is not " + wanted;
  }
  bool text_member(const char *name, std::string *text) {
    const json *value = member(name);
    if (!value) return true;
    if (!value->is_string()) {
      wrong_type(name, "a string");
      return false;
    }
    *text = value->get_ref<const std::string &>();
    return true;
  }
  void report_loss(const char *name, const FieldLoss &loss, int width) {
    std::string field = std::string("\"") + name + "\"";
    if (loss.cut) note(field + " cut to " + std::to_string(width) + " characters");
    replacement_notes(field, loss);
  }
  void replacement_notes(const std::string &field, const FieldLoss &loss) {
    if (!loss.replaced.empty())
      note(field + ": \"" + shown_characters(loss.replaced) + "\" not in the code page, replaced by \"?\"");
    if (loss.blanked) note(field + ": tabs or line ends became blanks");
  }
  bool text_field(const char *name, char *field, int width) {
    std::string text;
    if (!member(name)) return true;
    if (!text_member(name, &text)) return false;
    report_loss(name, set_field(field, width, text), width);
    return true;
  }
  static void upper_project(char *field) {
    for (int i = 0; i < 7; ++i)
      if (field[i] >= 'a' && field[i] <= 'z') field[i] = static_cast<char>(field[i] - 'a' + 'A');
  }
  bool date_field(const char *name, char *field) {
    std::string text;
    if (!member(name)) return true;
    if (!text_member(name, &text)) return false;
    char stored[7];
    if (!parse_outside_date(text, stored)) {
      error = std::string("\"") + name + "\" is not a date between 1980 and 2079: \"" + readable_message(text) + "\"";
      return false;
    }
    memcpy(field, stored, 7);
    return true;
  }
  bool priority_field() {
    std::string digit, level;
    bool has_digit = member("wlpriority") != nullptr;
    if (!text_member("wlpriority", &digit) || !text_member("priority", &level)) return false;
    if (has_digit) {
      size_t end = digit.find_last_not_of(' ');
      digit = end == std::string::npos ? "" : digit.substr(0, end + 1);
      if (digit.size() > 1 || (digit.size() == 1 && (digit[0] < '0' || digit[0] > '9'))) {
        error = "\"wlpriority\" is not one digit: \"" + readable_message(digit) + "\"";
        return false;
      }
      out_->task.priority[0] = digit.empty() ? ' ' : digit[0];
      return true;
    }
    if (level.empty()) return true;
    char from_level = priority_digit(level);
    if (from_level == ' ') note("\"priority\" \"" + readable_message(level) + "\" is not H, M or L: left blank");
    out_->task.priority[0] = from_level;
    return true;
  }
  bool hours_field(const char *name, char *field) {
    const json *value = member(name);
    if (!value) return true;
    double hours = 0;
    if (value->is_number()) {
      hours = value->get<double>();
    } else if (value->is_string()) {
      const std::string &text = value->get_ref<const std::string &>();
      char *end = nullptr;
      hours = strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) {
        wrong_type(name, "a number");
        return false;
      }
    } else {
      wrong_type(name, "a number");
      return false;
    }
    if (!set_hours(field, hours)) {
      error = std::string("\"") + name + "\" does not fit seven characters with two decimals";
      return false;
    }
    return true;
  }
  bool uuid_field() {
    if (!text_member("uuid", &out_->id)) return false;
    if (!out_->id.empty() && !is_uuid(out_->id)) {
      error = "\"uuid\" is not a uuid: \"" + readable_message(out_->id) + "\"";
      return false;
    }
    out_->id = id_key(out_->id);
    return true;
  }
  bool tags_field() {
    const json *tags = member("tags");
    if (!tags) return true;
    if (!tags->is_array()) {
      wrong_type("tags", "an array of strings");
      return false;
    }
    for (const json &tag : *tags)
      if (!tag.is_string()) {
        wrong_type("tags", "an array of strings");
        return false;
      }
    return true;
  }
  void annotations_field() {
    const json *notes = member("annotations");
    if (!notes) return;
    if (!notes->is_array()) {
      wrong_type("annotations", "an array of objects");
      return;
    }
    std::string text;
    for (const json &annotation : *notes) {
      auto it = annotation.is_object() ? annotation.find("description") : annotation.end();
      if (!annotation.is_object() || it == annotation.end() || !it->is_string()) {
        wrong_type("annotations", "an array of objects with a \"description\" string");
        return;
      }
      if (!text.empty()) text += '\n';
      text += it->get_ref<const std::string &>();
    }
    FieldLoss loss;
    out_->memo = memo_from_text(text, &loss);
    out_->task.memo_mark = out_->memo.empty() ? ' ' : '+';
    if (loss.cut)
      note("the memo cut to " + std::to_string(TASK_MEMO_LINES) + " lines of " + std::to_string(TASK_MEMO_WIDTH) +
           " characters");
    replacement_notes("the memo", loss);
  }
};

}  // namespace

bool tasks_from_json(const std::string &bytes, JsonImport *result) {
  result->tasks.clear();
  result->notes.clear();
  result->skipped = 0;
  result->error.clear();
  if (static_cast<long>(bytes.size()) > JSON_IMPORT_LIMIT) {
    result->error = "the file is larger than " + std::to_string(JSON_IMPORT_LIMIT / (1024 * 1024)) + " MB";
    return false;
  }
  json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) {
    result->error = syntax_error(bytes);
    return false;
  }
  if (!document.is_array()) {
    result->error = "the file is not an array of task objects";
    return false;
  }
  result->tasks.reserve(document.size());
  std::unordered_map<std::string, size_t> seen;  // uuid -> the entry that has it
  for (size_t i = 0; i < document.size(); ++i) {
    std::string prefix = "entry " + std::to_string(i) + ": ";
    if (!document[i].is_object()) {
      result->error = prefix + "not an object";
      break;
    }
    OutsideTask task;
    EntryReader reader(document[i], &task, &result->notes, prefix);
    reader.read();
    if (!reader.error.empty()) {
      result->error = prefix + reader.error;
      break;
    }
    if (!task.id.empty()) {
      auto first = seen.emplace(task.id, i);
      if (!first.second) {
        result->error = prefix + "uuid " + task.id + " again (entry " + std::to_string(first.first->second) +
                        " has it): one task twice";
        break;
      }
    }
    if (reader.skip) {
      ++result->skipped;
      result->notes.push_back(prefix + "a deleted task or a recurrence template: left out");
      continue;
    }
    result->tasks.push_back(std::move(task));
  }
  if (!result->error.empty()) {
    result->tasks.clear();
    result->notes.clear();
    result->skipped = 0;
    return false;
  }
  return true;
}
