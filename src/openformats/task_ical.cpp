// The iCalendar writer. A task's UID joins its folder code and task number,
// so a calendar that takes the file again updates the same to-dos.
#include "openformats/task_ical.h"

#include <cstdio>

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

static void append_todo(std::string &out, const OutsideTask &entry, const ExportSet &set, const std::string &stamp,
                        MidnightStamps *dates) {
  const TaskRecord &t = entry.task;
  char uid[64];
  snprintf(uid, sizeof uid, "%.3s-%010u@worklark", set.folder_code, t.task_number);
  bool closed = !compact_date(t.date_completed).empty();
  out += "BEGIN:VTODO\r\n";
  out += ical_line(std::string("UID:") + uid);
  out += ical_line("DTSTAMP:" + stamp);
  const std::string &created = dates->of(t.date_reported);
  if (!created.empty()) out += ical_line("CREATED:" + created);
  out += ical_line("SUMMARY:" + ical_text(field_text(t.description, 49)));
  // DTSTART must come before DUE; a start on or after the deadline is left out.
  std::string due = compact_date(t.deadline), start = compact_date(t.start_date);
  if (!start.empty() && (due.empty() || start < due)) out += ical_line("DTSTART;VALUE=DATE:" + start);
  if (!due.empty()) out += ical_line("DUE;VALUE=DATE:" + due);
  out += ical_line(std::string("STATUS:") + (closed ? "COMPLETED" : "NEEDS-ACTION"));
  if (closed) out += ical_line("COMPLETED:" + dates->of(t.date_completed));
  int priority = ical_priority(t.priority[0]);
  if (priority) out += ical_line("PRIORITY:" + std::to_string(priority));
  std::string project = field_text(t.project_id, 7);
  if (!project.empty()) out += ical_line("CATEGORIES:" + ical_text(project));
  std::string memo = memo_text(entry.memo);
  if (!memo.empty()) out += ical_line("DESCRIPTION:" + ical_text(memo));
  out += "END:VTODO\r\n";
}

std::string task_to_vtodo(const OutsideTask &task, const ExportSet &set, MidnightStamps *dates) {
  std::string out;
  append_todo(out, task, set, utc_timestamp_of(set.now), dates);
  return out;
}

std::string tasks_to_ical(const ExportSet &set) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//WORKLARK//worklark-export//EN\r\n";
  out.reserve(set.tasks.size() * 300 + 128);
  std::string stamp = utc_timestamp_of(set.now);
  MidnightStamps dates;
  for (const OutsideTask &entry : set.tasks)
    if (is_valid_date(entry.task.deadline)) append_todo(out, entry, set, stamp, &dates);
  out += "END:VCALENDAR\r\n";
  return out;
}
