// The iCalendar writer. A task's UID is the id it arrived with, else its own
// uuid (task_ids.h), so a calendar that takes the file again updates the
// same to-dos.
#include "openformats/task_ical.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "openformats/task_ids.h"
#include "openformats/task_text.h"
#include "store/dates.h"

std::string ical_text(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

constexpr size_t ICAL_LINE_OCTETS = 75;

std::string ical_line(const std::string &line) {
  std::string out;
  size_t at = 0, limit = ICAL_LINE_OCTETS;
  while (line.size() - at > limit) {
    size_t cut = at + limit;
    // Back up to the start of a UTF-8 character.
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, at, cut - at);
    out += "\r\n ";
    at = cut;
    limit = ICAL_LINE_OCTETS - 1;  // the leading blank counts
  }
  out.append(line, at, std::string::npos);
  out += "\r\n";
  return out;
}

// A digit priority as iCalendar's 1 (highest) to 9; 0, our most urgent,
// becomes 1; none is 0 (undefined).
static int ical_priority(char digit) {
  if (digit < '0' || digit > '9') return 0;
  return digit == '0' ? 1 : digit - '0';
}

// The task's last stored day as the time its to-do was last changed: a
// DTSTAMP that does not change between exports of an unchanged folder.
static const std::string &todo_stamp(const TaskRecord &t, MidnightStamps *dates) {
  const char *latest = EARLIEST_STORED_DATE;
  for (const char *date : {t.date_reported, t.start_date, t.date_completed})
    if (is_valid_date(date) && day_number(date) > day_number(latest)) latest = date;
  return dates->of(latest);
}

// The day after a stored date as YYYYMMDD: the end of an all-day event.
static std::string next_day(const char *date) {
  int y, m, d;
  if (!stored_date_parts(date, &y, &m, &d)) return "";
  struct tm day;
  memset(&day, 0, sizeof day);
  day.tm_year = y - 1900;
  day.tm_mon = m - 1;
  day.tm_mday = d + 1;
  time_t t = timegm(&day);
  struct tm next;
  if (!gmtime_r(&t, &next)) return "";
  char text[40];
  snprintf(text, sizeof text, "%04d%02d%02d", next.tm_year + 1900, next.tm_mon + 1, next.tm_mday);
  return text;
}

// Our own properties: the fields a VTODO has no standard place for, so that
// our export comes back whole.
static void append_own(std::string &out, const TaskRecord &t, const std::string &start_left_out) {
  struct Own {
    const char *name;
    std::string value;
  } own[] = {
      {ICAL_OWN_PRIORITY, field_text(t.priority, 1)}, {ICAL_OWN_ASSIGNED, field_text(t.assigned_to, 12)},
      {ICAL_OWN_RECORDED, field_text(t.recorded_by, 12)}, {ICAL_OWN_SYSTEMS, field_text(t.systems_affected, 16)},
      {ICAL_OWN_BUDGET, hours_text(t.hours_budgeted)}, {ICAL_OWN_WORKED, hours_text(t.hours_worked)},
      {ICAL_OWN_START, start_left_out},
  };
  for (const Own &o : own)
    if (!o.value.empty()) out += ical_line(std::string(o.name) + ":" + ical_text(o.value));
}

static void append_todo(std::string &out, const OutsideTask &entry, const ExportSet &set, MidnightStamps *dates) {
  const TaskRecord &t = entry.task;
  bool closed = !compact_date(t.date_completed).empty();
  const std::string &stamp = todo_stamp(t, dates);
  std::string uid = ical_text(outside_uid(*set.ids, t.task_number));
  std::string summary = ical_text(field_text(t.description, 49));
  std::string due = compact_date(t.deadline), start = compact_date(t.start_date);
  out += "BEGIN:VTODO\r\n";
  out += ical_line("UID:" + uid);
  out += ical_line("DTSTAMP:" + stamp);
  const std::string &created = dates->of(t.date_reported);
  if (!created.empty()) out += ical_line("CREATED:" + created);
  out += ical_line("SUMMARY:" + summary);
  // DTSTART must come before DUE; a start on or after the deadline travels
  // in a property of our own.
  bool start_fits = !start.empty() && (due.empty() || start < due);
  if (start_fits) out += ical_line("DTSTART;VALUE=DATE:" + start);
  if (!due.empty()) out += ical_line("DUE;VALUE=DATE:" + due);
  out += ical_line(std::string("STATUS:") + (closed ? "COMPLETED" : "NEEDS-ACTION"));
  if (closed) out += ical_line("COMPLETED:" + dates->of(t.date_completed));
  int priority = ical_priority(t.priority[0]);
  if (priority) out += ical_line("PRIORITY:" + std::to_string(priority));
  std::string project = field_text(t.project_id, 7);
  if (!project.empty()) out += ical_line("CATEGORIES:" + ical_text(project));
  std::string memo = memo_text(entry.memo);
  if (!memo.empty()) out += ical_line("DESCRIPTION:" + ical_text(memo));
  append_own(out, t, start_fits ? "" : start);
  out += "END:VTODO\r\n";
  if (!set.deadline_events || due.empty()) return;
  // The deadline as an all-day event, which calendars show on its day.
  out += "BEGIN:VEVENT\r\n";
  out += ical_line("UID:" + uid + ICAL_DEADLINE_SUFFIX);
  out += ical_line("DTSTAMP:" + stamp);
  out += ical_line("DTSTART;VALUE=DATE:" + due);
  out += ical_line("DTEND;VALUE=DATE:" + next_day(t.deadline));
  out += ical_line("SUMMARY:Deadline: " + summary);
  out += "TRANSP:TRANSPARENT\r\n";
  out += "END:VEVENT\r\n";
}

std::string task_to_vtodo(const OutsideTask &task, const ExportSet &set, MidnightStamps *dates) {
  std::string out;
  append_todo(out, task, set, dates);
  return out;
}

std::string tasks_to_ical(const ExportSet &set) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//WORKLARK//worklark-export//EN\r\n";
  out.reserve(set.tasks.size() * 300 + 128);
  MidnightStamps dates;
  for (const OutsideTask &entry : set.tasks) append_todo(out, entry, set, &dates);
  out += "END:VCALENDAR\r\n";
  return out;
}
