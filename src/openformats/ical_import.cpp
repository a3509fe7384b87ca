// The calendar is unfolded into content lines first, each remembered with
// the line it begins on, and the nesting of BEGIN and END is followed. Then
// libical parses the whole calendar; when it notes an error, each property
// line is given to it on its own, so that the line it cannot read is named.
// The VTODOs are read from its components, in the order they come.
#include "openformats/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "openformats/task_ical.h"
#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "store/dates.h"

namespace {

struct ContentLine {
  std::string text;
  long line;           // the line it begins on, from 1
  size_t begin, end;   // its bytes in the file, line end included
};

// Walks the content lines of a calendar one at a time, unfolded (a line
// that begins with a blank or a tab continues the one before it); CR LF and
// LF both end a line. Nothing but the current line is held.
class LineWalker {
 public:
  LineWalker(const std::string &bytes, size_t begin, size_t end, long first_line)
      : bytes_(bytes), at_(begin), end_(end), number_(first_line - 1) {
    if (at_ == 0 && bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }
  bool next(ContentLine *out) {
    while (at_ < end_) {
      size_t begin = at_;
      std::string text = physical();
      long line = number_;
      if (text.empty()) continue;
      // Continuation lines join this one.
      while (at_ < end_ && (bytes_[at_] == ' ' || bytes_[at_] == '\t')) text.append(physical(), 1, std::string::npos);
      *out = {text, line, begin, at_};
      return true;
    }
    return false;
  }

 private:
  const std::string &bytes_;
  size_t at_, end_;
  long number_;
  // The next physical line without its line end.
  std::string physical() {
    size_t stop = bytes_.find('\n', at_);
    if (stop == std::string::npos || stop > end_) stop = end_;
    size_t text_end = stop > at_ && bytes_[stop - 1] == '\r' ? stop - 1 : stop;
    std::string text = bytes_.substr(at_, text_end - at_);
    at_ = stop < end_ ? stop + 1 : end_;
    ++number_;
    return text;
  }
};

// A component directly inside the VCALENDAR: its kind, where it is.
struct ComponentSpan {
  std::string kind;  // "VTODO", "VEVENT", ...
  size_t begin, end;
  long line;
};

std::string upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The name of a content line (before ';' or ':'), in upper case.
std::string line_name(const std::string &text) { return upper(text.substr(0, text.find_first_of(";:"))); }

// Printable ASCII of a line for a message, shortened.
std::string shown_line(const std::string &text) {
  std::string out = text.substr(0, 60);
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out + (text.size() > 60 ? "..." : "");
}

// The first property line that libical cannot read on its own, in words,
// or "". Only looked for when the calendar as a whole had an error, since
// reading each line alone doubles the parser's work.
// True when libical reads the content line as a property on its own.
bool property_reads(const std::string &line) {
  // An empty value is a value (a blank SUMMARY), which the one-line reader
  // does not take: it is read with a stand-in.
  std::string text = line.back() == ':' ? line + "x" : line;
  icalproperty *property = icalproperty_new_from_string(text.c_str());
  if (!property) return false;
  icalproperty_free(property);
  return true;
}

std::string bad_property_line(const std::string &bytes, const ComponentSpan &span) {
  LineWalker walker(bytes, span.begin, span.end, span.line);
  ContentLine l;
  while (walker.next(&l)) {
    std::string name = line_name(l.text);
    if (name == "BEGIN" || name == "END") continue;
    if (!property_reads(l.text))
      return "line " + std::to_string(l.line) + ": a line that does not read as a property: \"" + shown_line(l.text) +
             "\"";
  }
  return "";
}

// The text of the first error libical noted in the calendar, or "".
std::string parse_error_in(icalcomponent *component) {
  icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
  if (error) return icalproperty_get_xlicerror(error) ? icalproperty_get_xlicerror(error) : "a parse error";
  for (icalcomponent *c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    std::string inner = parse_error_in(c);
    if (!inner.empty()) return inner;
  }
  return "";
}

// Checks that BEGIN and END come in pairs inside one VCALENDAR, and finds
// the components directly inside it. The first fault in words, or "". Counts the
// VTODOs; the spans stop being kept past `keep` VTODOs, since the file is
// then refused by its count.
std::string check_lines(const std::string &bytes, long keep, long *todos, std::vector<ComponentSpan> *spans) {
  std::vector<std::pair<std::string, long>> open;
  *todos = 0;
  LineWalker walker(bytes, 0, bytes.size(), 1);
  ContentLine l;
  bool closed = false, any = false;
  while (walker.next(&l)) {
    any = true;
    std::string where = "line " + std::to_string(l.line) + ": ";
    if (closed) return where + "text after END:VCALENDAR";
    std::string name = line_name(l.text);
    if (name == "BEGIN" || name == "END") {
      size_t colon = l.text.find(':');
      std::string what = colon == std::string::npos ? "" : upper(l.text.substr(colon + 1));
      if (name == "BEGIN") {
        if (open.empty() && what != "VCALENDAR") return where + "the file does not begin with BEGIN:VCALENDAR";
        open.emplace_back(what, l.line);
        if (open.size() == 2) {
          if (what == "VTODO") ++*todos;
          if (*todos <= keep) spans->push_back({what, l.begin, l.begin, l.line});
        }
      } else if (open.empty() || open.back().first != what) {
        return where + "END:" + what + " where " + (open.empty() ? "nothing" : open.back().first) + " is open";
      } else {
        open.pop_back();
        if (open.size() == 1 && *todos <= keep && !spans->empty()) spans->back().end = l.end;
        closed = open.empty();
      }
      continue;
    }
    if (open.empty()) return where + "the file does not begin with BEGIN:VCALENDAR";
    // The calendar's own properties are read here; a component's with it.
    if (open.size() == 1 && !property_reads(l.text))
      return where + "a line that does not read as a property: \"" + shown_line(l.text) + "\"";
  }
  if (!any) return "line 1: the file is empty";
  if (!open.empty())
    return "line " + std::to_string(open.back().second) + ": BEGIN:" + open.back().first + " without its END";
  return "";
}

// A DATE or DATE-TIME as a stored date: a date, or a floating time, is the
// day written; a time in UTC or a zone is the local day it falls on.
DateRead stored_time(struct icaltimetype time, char stored[7]) {
  if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time) || time.month < 1 || time.month > 12 ||
      time.day < 1 || time.day > icaltime_days_in_month(time.month, time.year))
    return DATE_NOT_A_DATE;
  if (time.is_date || (!icaltime_is_utc(time) && !time.zone))
    return stored_date_from(time.year, time.month, time.day, stored) ? DATE_READ : DATE_OUT_OF_RANGE;
  return stored_date_of_time(static_cast<long long>(icaltime_as_timet_with_zone(time, time.zone)), stored);
}

// Properties a VTODO has that are bookkeeping of the calendar: not kept,
// not counted.
const char *const BOOKKEEPING[] = {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "PRODID", "X-LIC-ERROR"};

// The VTIMEZONEs of the file by their TZID, for the times that name one;
// a TZID that none defines is looked up among the zones the library knows.
class TimeZones {
 public:
  TimeZones() = default;
  TimeZones(const TimeZones &) = delete;
  ~TimeZones() {
    for (auto &zone : zones_) icaltimezone_free(zone.second, 1);
  }
  void add(icalcomponent *vtimezone) {
    icalproperty *tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
    if (!tzid || !icalproperty_get_tzid(tzid) || zones_.count(icalproperty_get_tzid(tzid))) return;
    std::string name = icalproperty_get_tzid(tzid);
    icaltimezone *zone = icaltimezone_new();
    if (zone && icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
      zones_[name] = zone;
    } else if (zone) {
      icaltimezone_free(zone, 1);
    }
  }
  icaltimezone *named(const char *tzid) const {
    auto it = zones_.find(tzid);
    return it != zones_.end() ? it->second : icaltimezone_get_builtin_timezone(tzid);
  }

 private:
  std::unordered_map<std::string, icaltimezone *> zones_;
};

// The first item of a TEXT list value with its escapes (\\, \;, \, and
// \n) undone; `more` says whether another item follows. Of an escape that
// is none of those the backslash goes.
static std::string first_list_item(const std::string &raw, bool *more) {
  std::string item;
  *more = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == ',') {
      *more = true;
      break;
    }
    if (c == '\\' && i + 1 < raw.size()) {
      char escaped = raw[++i];
      item += escaped == 'n' || escaped == 'N' ? '\n' : escaped;
      continue;
    }
    item += c;
  }
  return item;
}

class TodoReader {
 public:
  TodoReader(icalcomponent *todo, OutsideTask *out, JsonImport *result, std::string prefix, const TimeZones *zones)
      : todo_(todo), out_(out), result_(result), prefix_(std::move(prefix)), zones_(zones) {}
  std::string error;
  bool skip = false;

  void read() {
    TaskRecord &t = out_->task;
    init_header_record(&t);
    bool completed = false;
    char completed_on[7];
    memcpy(completed_on, "      ", 7);
    for (icalproperty *p = icalcomponent_get_first_property(todo_, ICAL_ANY_PROPERTY); p && error.empty();
         p = icalcomponent_get_next_property(todo_, ICAL_ANY_PROPERTY)) {
      std::string name = upper(icalproperty_get_property_name(p));
      const char *value = icalproperty_get_value_as_string(p);
      std::string text = value ? value : "";
      if (name == "UID") {
        out_->id = id_key(icalproperty_get_uid(p) ? icalproperty_get_uid(p) : "");
      } else if (name == "SUMMARY") {
        text_field("SUMMARY", t.description, 49, icalproperty_get_summary(p));
      } else if (name == "DESCRIPTION") {
        FieldLoss loss;
        out_->memo = memo_from_text(icalproperty_get_description(p) ? icalproperty_get_description(p) : "", &loss);
        // No leading blank is kept, as in a text field (see text_field).
        out_->memo.erase(0, std::min(out_->memo.find_first_not_of(' '), out_->memo.size()));
        note_memo_loss(&result_->notes, prefix_, loss);
      } else if (name == "DUE") {
        date_field("DUE", icalproperty_get_due(p), t.deadline, p);
      } else if (name == "DTSTART") {
        date_field("DTSTART", icalproperty_get_dtstart(p), t.start_date, p);
        had_dtstart_ = true;
      } else if (name == "CREATED") {
        date_field("CREATED", icalproperty_get_created(p), t.date_reported, p);
      } else if (name == "COMPLETED") {
        date_field("COMPLETED", icalproperty_get_completed(p), completed_on, p);
        completed = true;
      } else if (name == "STATUS") {
        icalproperty_status status = icalproperty_get_status(p);
        if (status == ICAL_STATUS_CANCELLED) skip = true;
        if (status == ICAL_STATUS_COMPLETED) completed = true;
      } else if (name == "PRIORITY") {
        int level = icalproperty_get_priority(p);
        if (level >= 1 && level <= 9 && t.priority[0] == ' ') t.priority[0] = static_cast<char>('0' + level);
        if (priority_level_ < 0) priority_level_ = level;
      } else if (name == "CATEGORIES") {
        categories(text);
      } else if (!own_field(name, icalproperty_get_x(p) ? icalproperty_get_x(p) : text)) {
        bool bookkeeping = false;
        for (const char *b : BOOKKEEPING) bookkeeping |= name == b;
        if (!bookkeeping) count_left_out(&result_->left_out, name);
      }
    }
    if (!error.empty()) return;
    if (completed) {
      // A to-do marked done without its time is done on the day it was stamped.
      if (!is_valid_date(completed_on)) {
        icalproperty *stamp = icalcomponent_get_first_property(todo_, ICAL_DTSTAMP_PROPERTY);
        if (stamp) stored_time(icalproperty_get_dtstamp(stamp), completed_on);
      }
      memcpy(t.date_completed, completed_on, 7);
    }
    // Ours are taken while they agree with the standard properties; another
    // program that changed PRIORITY or set DTSTART left them stale.
    if (own_priority_ >= 0 && own_priority_agrees()) t.priority[0] = static_cast<char>(own_priority_);
    if (own_start_[0] != ' ' && !had_dtstart_) memcpy(t.start_date, own_start_, 7);
    t.memo_mark = out_->memo.empty() ? ' ' : '+';
  }

 private:
  icalcomponent *todo_;
  OutsideTask *out_;
  JsonImport *result_;
  std::string prefix_;
  const TimeZones *zones_;
  int own_priority_ = -1;  // the digit of X-WORKLARK-PRIORITY, ' ' for none given
  char own_start_[7] = {' ', ' ', ' ', ' ', ' ', ' ', '\0'};
  bool had_category_ = false;
  int priority_level_ = -1;  // the first PRIORITY, -1 for none
  bool had_dtstart_ = false;

  // The export writes digit 0 and 1 as PRIORITY 1, 2-9 as themselves, none
  // (or 0) for a blank one.
  bool own_priority_agrees() const {
    int level = priority_level_ < 0 ? 0 : priority_level_;
    if (own_priority_ == ' ') return level == 0;
    return level == (own_priority_ == '0' ? 1 : own_priority_ - '0');
  }

  // A value's leading blanks never survive a file (reading drops them), so
  // none is kept that only became a blank here (from an escape): read again
  // after an export, the field is the same.
  void text_field(const char *name, char *field, int width, const char *text) {
    note_loss(&result_->notes, prefix_, name, set_field(field, width, text ? text : ""), width);
    int blanks = 0;
    while (blanks < width && field[blanks] == ' ') ++blanks;
    memmove(field, field + blanks, static_cast<size_t>(width - blanks));
    memset(field + width - blanks, ' ', static_cast<size_t>(blanks));
  }
  void date_field(const char *name, struct icaltimetype time, char *field) { date_field(name, time, field, nullptr); }
  // A time with a TZID is taken in the file's VTIMEZONE of that name, else in
  // the zone of that name as the library knows it (writers often leave the
  // VTIMEZONE out).
  void date_field(const char *name, struct icaltimetype time, char *field, icalproperty *property) {
    if (property && !time.is_date && !time.zone && !icaltime_is_utc(time)) {
      icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
      if (tzid && icalparameter_get_tzid(tzid)) time.zone = zones_->named(icalparameter_get_tzid(tzid));
    }
    char stored[7];
    DateRead read = stored_time(time, stored);
    if (read == DATE_NOT_A_DATE) error = std::string(name) + " is not a date";
    if (read == DATE_OUT_OF_RANGE) error = std::string(name) + " is not a date between 1980 and 2079";
    if (read == DATE_READ) memcpy(field, stored, 7);
  }
  // `text` is the list as the value string gives it, escapes kept: an
  // escaped comma is part of a category, an unescaped one ends it.
  void categories(const std::string &text) {
    // The first category is the project; more have no home.
    bool more = false;
    std::string first = first_list_item(text, &more);
    if (had_category_ || more) count_left_out(&result_->left_out, "CATEGORIES");
    if (had_category_) return;
    had_category_ = true;
    char *project = out_->task.project_id;
    text_field("CATEGORIES", project, 7, first.c_str());
    for (int i = 0; i < 7; ++i)
      if (project[i] >= 'a' && project[i] <= 'z') project[i] = static_cast<char>(project[i] - 'a' + 'A');
  }
  // Our own properties; false for any other name.
  bool own_field(const std::string &name, const std::string &value) {
    TaskRecord &t = out_->task;
    if (name == ICAL_OWN_PRIORITY) {
      if (value.size() > 1 || (value.size() == 1 && (value[0] < '0' || value[0] > '9'))) {
        error = name + " is not one digit";
      } else {
        own_priority_ = value.empty() ? ' ' : value[0];
      }
    } else if (name == ICAL_OWN_ASSIGNED) {
      text_field(ICAL_OWN_ASSIGNED, t.assigned_to, 12, value.c_str());
    } else if (name == ICAL_OWN_RECORDED) {
      text_field(ICAL_OWN_RECORDED, t.recorded_by, 12, value.c_str());
    } else if (name == ICAL_OWN_SYSTEMS) {
      text_field(ICAL_OWN_SYSTEMS, t.systems_affected, 16, value.c_str());
    } else if (name == ICAL_OWN_BUDGET || name == ICAL_OWN_WORKED) {
      char *end = nullptr;
      double hours = strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' ||
          !set_hours(name == ICAL_OWN_BUDGET ? t.hours_budgeted : t.hours_worked, hours))
        error = name + " is not hours that fit seven characters with two decimals";
    } else if (name == ICAL_OWN_START) {
      if (read_outside_date(value, own_start_) != DATE_READ) error = name + " is not a date between 1980 and 2079";
    } else {
      return false;
    }
    return true;
  }
};

// Reads one parsed VTODO (the `index`-th, from 0) into `result`.
void read_todo(icalcomponent *todo, const ComponentSpan &span, size_t index, const TimeZones *zones,
               std::unordered_map<std::string, size_t> *seen, JsonImport *result) {
  std::string prefix = "VTODO " + std::to_string(index + 1) + " (line " + std::to_string(span.line) + "): ";
  OutsideTask task;
  task.place = prefix.substr(0, prefix.size() - 2);
  TodoReader reader(todo, &task, result, prefix, zones);
  reader.read();
  if (!reader.error.empty()) {
    result->error = prefix + reader.error;
    return;
  }
  if (!task.id.empty()) {
    auto first = seen->emplace(task.id, index);
    if (!first.second) {
      result->error = prefix + "UID " + shown_line(task.id) + " again (VTODO " + std::to_string(first.first->second + 1) +
                      " has it)";
      return;
    }
  }
  if (reader.skip) {
    ++result->skipped;
    result->notes.push_back(prefix + "a cancelled to-do: left out");
    return;
  }
  result->tasks.push_back(std::move(task));
}

}  // namespace

bool looks_like_icalendar(const std::string &bytes) {
  size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n' || bytes[at] == ' ')) ++at;
  return upper(bytes.substr(at, 15)) == "BEGIN:VCALENDAR";
}

bool tasks_from_ical(const std::string &bytes, JsonImport *result) {
  *result = JsonImport();
  if (static_cast<long>(bytes.size()) > JSON_IMPORT_LIMIT) {
    result->error = "the file is larger than " + std::to_string(JSON_IMPORT_LIMIT / (1024 * 1024)) + " MB";
    return false;
  }
  // The to-dos are counted before any is held: no folder takes more.
  std::vector<ComponentSpan> spans;
  long todos = 0;
  result->error = check_lines(bytes, JSON_ENTRY_LIMIT, &todos, &spans);
  if (result->error.empty() && todos > JSON_ENTRY_LIMIT)
    result->error = "the file has " + std::to_string(todos) + " to-dos; a folder holds at most " +
                    std::to_string(JSON_ENTRY_LIMIT) + " tasks";
  if (!result->error.empty()) return false;

  // Each component is parsed on its own, so only one is held as a tree at a
  // time; the zones come first, for the times that name them.
  TimeZones zones;
  std::vector<icalcomponent *> parsed(spans.size(), nullptr);
  for (size_t i = 0; i < spans.size() && result->error.empty(); ++i)
    if (spans[i].kind == "VTIMEZONE") {
      parsed[i] = icalparser_parse_string(bytes.substr(spans[i].begin, spans[i].end - spans[i].begin).c_str());
      if (parsed[i]) zones.add(parsed[i]);
    }
  std::unordered_map<std::string, size_t> seen;
  size_t index = 0;
  for (size_t i = 0; i < spans.size() && result->error.empty(); ++i) {
    const ComponentSpan &span = spans[i];
    if (span.kind == "VTIMEZONE") continue;
    icalcomponent *c = icalparser_parse_string(bytes.substr(span.begin, span.end - span.begin).c_str());
    // The parser also notes an empty value (which is a blank field, not an
    // error): only a line that does not read on its own refuses the file.
    if (!c || !parse_error_in(c).empty()) {
      result->error = bad_property_line(bytes, span);
      if (result->error.empty() && !c) result->error = "line " + std::to_string(span.line) + ": not a component";
    }
    if (result->error.empty() && span.kind == "VTODO") read_todo(c, span, index++, &zones, &seen, result);
    if (result->error.empty() && span.kind != "VTODO") {
      const char *uid = c ? icalcomponent_get_uid(c) : nullptr;
      size_t length = uid ? strlen(uid) : 0, suffix = strlen(ICAL_DEADLINE_SUFFIX);
      bool ours = span.kind == "VEVENT" && length > suffix && strcmp(uid + length - suffix, ICAL_DEADLINE_SUFFIX) == 0;
      if (!ours) count_left_out(&result->left_out, span.kind);
    }
    if (c) icalcomponent_free(c);
  }
  for (icalcomponent *c : parsed)
    if (c) icalcomponent_free(c);
  if (!result->error.empty()) {
    std::string error = result->error;
    *result = JsonImport();
    result->error = error;
    return false;
  }
  return true;
}

bool task_from_ical_object(const std::string &bytes, OutsideTask *task, std::string *error) {
  JsonImport result;
  if (!tasks_from_ical(bytes, &result)) {
    *error = result.error;
    return false;
  }
  if (result.tasks.empty()) {
    *error = result.skipped ? "a cancelled to-do" : "no VTODO in the calendar data";
    return false;
  }
  *task = std::move(result.tasks.front());
  return true;
}
