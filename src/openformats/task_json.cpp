// The JSON task objects. Export builds one object per task and writes it on
// its own line; import parses the whole file (the library checks the syntax
// and the UTF-8), then checks every entry before it takes any.
#include "openformats/task_json.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "openformats/json_entries.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"

using nlohmann::json;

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

// The time of a memo's annotation when the task has no entry date.
static const char FIXED_ANNOTATION_TIME[] = "19800101T000000Z";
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

// One JSON object written straight into the output, member by member, in
// the form the library's dump gives (no spaces, UTF-8 as it is, the short
// escapes): building a document per task and dumping it costs more than
// twice as much, and an export of 30,000 tasks has to be quick.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string *out) : out_(out) { *out_ += '{'; }
  void end() { *out_ += '}'; }

  void text(const char *name, const std::string &value) {
    key(name);
    quoted(value);
  }
  void text_if(const char *name, const std::string &value) {
    if (!value.empty()) text(name, value);
  }
  void raw(const char *name, const std::string &value) {
    key(name);
    *out_ += value;
  }
  std::string *out() { return out_; }
  void key(const char *name) {
    if (!first_) *out_ += ',';
    first_ = false;
    quoted(name);
    *out_ += ':';
  }
  void quoted(const std::string &value) {
    *out_ += '"';
    for (char c : value) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0x20 && c != '"' && c != '\\') {
        *out_ += c;
        continue;
      }
      switch (c) {
        case '"': *out_ += "\\\""; break;
        case '\\': *out_ += "\\\\"; break;
        case '\b': *out_ += "\\b"; break;
        case '\f': *out_ += "\\f"; break;
        case '\n': *out_ += "\\n"; break;
        case '\r': *out_ += "\\r"; break;
        case '\t': *out_ += "\\t"; break;
        default: {
          char code[8];
          snprintf(code, sizeof code, "\\u%04x", u);
          *out_ += code;
        }
      }
    }
    *out_ += '"';
  }

 private:
  std::string *out_;
  bool first_ = true;
};

// Hours as a JSON number the way the library writes a double: the shortest
// form, with ".0" when whole ("12.5", "40.0"). Stored hours have at most two
// decimals, so two decimals without trailing zeros is that form.
static std::string hours_number(double hours) {
  char text[48];
  snprintf(text, sizeof text, "%.2f", hours);
  std::string number = text;
  while (number.size() > 1 && number.back() == '0' && number[number.size() - 2] != '.') number.pop_back();
  return number;
}

static void put_hours(ObjectWriter &object, const char *name, const char *field) {
  double hours;
  if (hours_value(field, &hours)) object.raw(name, hours_number(hours));
}

static void write_task_object(std::string *out, const OutsideTask &entry, const ExportSet &set,
                              MidnightStamps *dates) {
  const TaskRecord &t = entry.task;
  ObjectWriter object(out);
  object.text("uuid", outside_uuid(*set.ids, t.task_number));
  std::string description = field_text(t.description, 49);
  object.text("description", description.empty() ? BLANK_DESCRIPTION : description);
  bool closed = !dates->of(t.date_completed).empty();
  object.text("status", closed ? "completed" : "pending");
  object.text_if("entry", dates->of(t.date_reported));
  object.text_if("due", dates->of(t.deadline));
  if (closed) object.text_if("end", dates->of(t.date_completed));
  object.text_if("project", field_text(t.project_id, 7));
  if (const char *level = priority_level(t.priority[0])) object.text("priority", level);
  static const struct {
    unsigned char flag;
    const char *tag;
  } FLAG_TAGS[] = {{TASK_TAGGED, "tagged"}, {TASK_NEW, "new"}, {TASK_EXPORTED, "exported"}};
  bool any_tag = false;
  for (const auto &f : FLAG_TAGS) {
    if (!(t.flags & f.flag)) continue;
    if (!any_tag) object.key("tags");
    *object.out() += any_tag ? ',' : '[';
    object.quoted(f.tag);
    any_tag = true;
  }
  if (any_tag) *object.out() += ']';
  std::string memo = memo_text(entry.memo);
  if (!memo.empty()) {
    // An annotation needs a time; the task's entry serves, else the first
    // day a stored date can name (never the export's time, so that two
    // exports of the same folder are the same bytes).
    std::string when = dates->of(t.date_reported);
    if (when.empty()) when = FIXED_ANNOTATION_TIME;
    object.key("annotations");
    *object.out() += '[';
    ObjectWriter annotation(object.out());
    annotation.text("entry", when);
    annotation.text("description", memo);
    annotation.end();
    *object.out() += ']';
  }
  char number[16];
  snprintf(number, sizeof number, "%010u", t.task_number);
  object.text("wltask", number);
  if (priority_level(t.priority[0])) object.text("wlpriority", std::string(1, t.priority[0]));
  object.text_if("wlassigned", field_text(t.assigned_to, 12));
  object.text_if("wlrecorded", field_text(t.recorded_by, 12));
  object.text_if("wlsystems", field_text(t.systems_affected, 16));
  object.text_if("wlstart", dates->of(t.start_date));
  put_hours(object, "wlbudget", t.hours_budgeted);
  put_hours(object, "wlworked", t.hours_worked);
  if (description.empty()) object.text("wlblank", "Y");
  object.end();
}

std::string tasks_to_json(const ExportSet &set) {
  std::string out = "[";
  out.reserve(set.tasks.size() * 420 + 8);
  MidnightStamps dates;
  bool first = true;
  for (const OutsideTask &entry : set.tasks) {
    out += first ? "\n" : ",\n";
    first = false;
    write_task_object(&out, entry, set, &dates);
  }
  out += "\n]\n";
  return out;
}

namespace {

// Catches the library's first error in an entry that does not parse: its
// message and the byte it stopped at.
class ErrorFinder : public nlohmann::json_sax<json> {
 public:
  size_t position = 0;
  std::string message;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t &) override { return true; }
  bool string(string_t &) override { return true; }
  bool binary(binary_t &) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t &) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &error) override {
    position = at;
    message = error.what();
    return false;
  }
};

// The library's message without its code prefix and its own place (the
// entry's line is said instead), with bytes that are not printable ASCII
// shown as '?' (it quotes the bytes it could not read).
std::string readable_message(const std::string &message) {
  std::string text = message;
  if (text.rfind("[json.exception", 0) == 0) {
    size_t end = text.find("] ");
    if (end != std::string::npos) text = text.substr(end + 2);
  }
  if (text.rfind("parse error at line ", 0) == 0) {
    size_t end = text.find(": ");
    if (end != std::string::npos) text = "parse error: " + text.substr(end + 2);
  }
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return text;
}

// How an entry is named in messages: its place counted from 1 and its line.
std::string entry_place(size_t index, long line) {
  return "entry " + std::to_string(index + 1) + " (line " + std::to_string(line) + "): ";
}

// What an entry that does not parse is told with: the line of the byte where
// the library stopped, and its message.
std::string syntax_error(const std::string &bytes, const JsonEntry &entry, size_t index) {
  ErrorFinder finder;
  json::sax_parse(bytes.begin() + static_cast<long>(entry.begin), bytes.begin() + static_cast<long>(entry.end),
                  &finder);
  long line = entry.line;
  size_t stop = entry.begin + (finder.position > 0 ? finder.position - 1 : 0);
  for (size_t i = entry.begin; i < stop && i < entry.end; ++i)
    if (bytes[i] == '\n') ++line;
  return "entry " + std::to_string(index + 1) + " (line " + std::to_string(line) +
         "): not valid JSON: " + readable_message(finder.message);
}

// Checks and converts one entry. Empty string when it is sound, else what is
// wrong with it.
class EntryReader {
 public:
  EntryReader(const json &object, OutsideTask *out, std::vector<std::string> *notes, LeftOut *left_out,
              std::string prefix)
      : object_(object), out_(out), notes_(notes), left_out_(left_out), prefix_(std::move(prefix)) {}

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
    if (!start_fields()) return;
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
    if (error.empty()) other_fields();
  }

 private:
  const json &object_;
  OutsideTask *out_;
  std::vector<std::string> *notes_;
  LeftOut *left_out_;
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
    note_loss(notes_, prefix_, std::string("\"") + name + "\"", loss, width);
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
    const json *value = member(name);
    if (!value) return true;
    char stored[7];
    DateRead read = DATE_NOT_A_DATE;
    std::string shown;
    if (value->is_number_integer()) {
      read = stored_date_of_time(value->get<long long>(), stored);
      shown = value->dump();
    } else if (value->is_string()) {
      shown = value->get_ref<const std::string &>();
      read = read_outside_date(shown, stored);
    } else {
      wrong_type(name, "a date");
      return false;
    }
    if (read == DATE_NOT_A_DATE) {
      error = std::string("\"") + name + "\" is not a date: \"" + readable_message(shown) + "\"";
      return false;
    }
    if (read == DATE_OUT_OF_RANGE) {
      error = std::string("\"") + name + "\" is not a date between 1980 and 2079: \"" + readable_message(shown) + "\"";
      return false;
    }
    memcpy(field, stored, 7);
    return true;
  }
  // The start date: our own, else the first of the peer's dates that say
  // when work on the task begins (started, scheduled, hidden until); the
  // others are counted as left out.
  bool start_fields() {
    const char *used = nullptr;
    for (const char *name : {"wlstart", "start", "scheduled", "wait"}) {
      if (!member(name)) continue;
      char stored[7];
      memcpy(stored, "      ", 7);
      if (!date_field(name, stored)) return false;
      if (used) {
        count_left_out(name);
        continue;
      }
      memcpy(out_->task.start_date, stored, 7);
      used = name;
    }
    return true;
  }
  void count_left_out(const std::string &what) { ::count_left_out(left_out_, what); }
  // Fields that have no home in a task are counted, per field; a recurring
  // task's instance says which template it belongs to.
  void other_fields() {
    static const std::unordered_set<std::string_view> TAKEN = {
        "description", "status", "entry", "due", "end", "project", "priority", "tags", "annotations", "uuid",
        "wlstart", "start", "scheduled", "wait", "wltask", "wlpriority", "wlassigned", "wlrecorded", "wlsystems",
        "wlbudget", "wlworked", "wlblank",
        // kept by the peer for itself: worked out again there
        "id", "urgency", "modified"};
    static const std::unordered_set<std::string_view> RECURRENCE = {"recur", "parent", "mask", "imask", "rtype"};
    bool recurrence = false;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      const std::string &key = it.key();
      if (TAKEN.count(key)) continue;
      if (RECURRENCE.count(key)) {
        recurrence = true;
        continue;
      }
      count_left_out(key);
    }
    if (recurrence) {
      count_left_out("recurrence");
      const json *parent = member("parent");
      if (parent && parent->is_string())
        note("an instance of the recurring task " + readable_message(parent->get<std::string>()) +
             " (taken as a task of its own)");
    }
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
    bool others = false;
    for (const json &tag : *tags) {
      if (!tag.is_string()) {
        wrong_type("tags", "an array of strings");
        return false;
      }
      // Our own flags travel as tags; every arrival is tagged and new.
      const std::string &name = tag.get_ref<const std::string &>();
      if (name != "tagged" && name != "new" && name != "exported") others = true;
    }
    if (others) count_left_out("tags");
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
    bool own_time = true;  // each time is the one our export gives: nothing lost
    const json *entry = member("entry");
    for (const json &annotation : *notes) {
      auto it = annotation.is_object() ? annotation.find("description") : annotation.end();
      if (!annotation.is_object() || it == annotation.end() || !it->is_string()) {
        wrong_type("annotations", "an array of objects with a \"description\" string");
        return;
      }
      if (!text.empty()) text += '\n';
      text += it->get_ref<const std::string &>();
      auto when = annotation.find("entry");
      if (when != annotation.end() && !(entry && *when == *entry) && *when != FIXED_ANNOTATION_TIME)
        own_time = false;
    }
    if (!own_time || notes->size() > 1) count_left_out("annotation times");
    FieldLoss loss;
    out_->memo = memo_from_text(text, &loss);
    out_->task.memo_mark = out_->memo.empty() ? ' ' : '+';
    note_memo_loss(notes_, prefix_, loss);
  }
};

}  // namespace

bool tasks_from_json(const std::string &bytes, JsonImport *result) {
  *result = JsonImport();
  if (static_cast<long>(bytes.size()) > JSON_IMPORT_LIMIT) {
    result->error = "the file is larger than " + std::to_string(JSON_IMPORT_LIMIT / (1024 * 1024)) + " MB";
    return false;
  }
  // The entries are counted before any is held: no folder takes more.
  JsonLayout layout;
  if (!find_json_entries(bytes, JSON_ENTRY_LIMIT, &layout)) {
    result->error = "line " + std::to_string(layout.error_line) + ": " + layout.error;
    return false;
  }
  if (layout.count > JSON_ENTRY_LIMIT) {
    result->error = "the file has " + std::to_string(layout.count) + " entries; a folder holds at most " +
                    std::to_string(JSON_ENTRY_LIMIT) + " tasks";
    return false;
  }
  result->tasks.reserve(layout.entries.size());
  std::unordered_map<std::string, size_t> seen;  // uuid -> the entry that has it
  for (size_t i = 0; i < layout.entries.size(); ++i) {
    const JsonEntry &place = layout.entries[i];
    std::string prefix = entry_place(i, place.line);
    json object = json::parse(bytes.begin() + static_cast<long>(place.begin),
                              bytes.begin() + static_cast<long>(place.end), nullptr, false);
    if (object.is_discarded()) {
      result->error = syntax_error(bytes, place, i);
      break;
    }
    if (!object.is_object()) {
      result->error = prefix + "not an object";
      break;
    }
    OutsideTask task;
    task.place = prefix.substr(0, prefix.size() - 2);
    EntryReader reader(object, &task, &result->notes, &result->left_out, prefix);
    reader.read();
    if (!reader.error.empty()) {
      result->error = prefix + reader.error;
      break;
    }
    if (!task.id.empty()) {
      auto first = seen.emplace(task.id, i);
      if (!first.second) {
        result->error = prefix + "uuid " + task.id + " again (entry " + std::to_string(first.first->second + 1) +
                        ", line " + std::to_string(layout.entries[first.first->second].line) + " has it)";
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
    std::string error = result->error;
    *result = JsonImport();
    result->error = error;
    return false;
  }
  return true;
}
