#include "sync/vtodo_task.h"

#include <libical/ical.h>

#include <cstring>

#include "openformats/task_text.h"

namespace {

// A DATE as that day; a UTC DATE-TIME as the local day it falls on (the
// export writes local midnights in UTC); any other DATE-TIME as its own day.
bool stored_date_of(icaltimetype time, char stored[7]) {
  if (icaltime_is_null_time(time)) return false;
  if (!time.is_date && icaltime_is_utc(time)) return parse_outside_date(icaltime_as_ical_string(time), stored);
  return stored_date_from(time.year, time.month, time.day, stored);
}

void take_date(icalcomponent *todo, icalproperty_kind kind, char *field) {
  icalproperty *p = icalcomponent_get_first_property(todo, kind);
  if (p) stored_date_of(icalproperty_get_datetime_with_component(p, todo), field);
}

// The first of a comma-separated CATEGORIES value.
std::string first_category(icalcomponent *todo) {
  icalproperty *p = icalcomponent_get_first_property(todo, ICAL_CATEGORIES_PROPERTY);
  const char *value = p ? icalproperty_get_categories(p) : nullptr;
  if (!value) return "";
  std::string text = value;
  size_t comma = text.find(',');
  return comma == std::string::npos ? text : text.substr(0, comma);
}

}  // namespace

bool task_from_vtodo(const std::string &ical, const char today[7], OutsideTask *out, std::string *uid,
                     std::string *error) {
  icalcomponent *root = icalparser_parse_string(ical.c_str());
  if (!root) {
    *error = "not iCalendar data";
    return false;
  }
  icalcomponent *todo = icalcomponent_isa(root) == ICAL_VTODO_COMPONENT
                            ? root
                            : icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
  bool ok = todo != nullptr;
  if (!ok) *error = "no VTODO in the calendar data";
  const char *id = ok ? icalcomponent_get_uid(todo) : nullptr;
  if (ok && (!id || !*id)) {
    *error = "a VTODO without UID";
    ok = false;
  }
  if (ok) {
    *uid = id;
    *out = OutsideTask();
    TaskRecord &t = out->task;
    init_header_record(&t);
    const char *summary = icalcomponent_get_summary(todo);
    set_field(t.description, 49, summary ? summary : "");
    set_field(t.project_id, 7, first_category(todo));
    icalproperty *priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY);
    int level = priority ? icalproperty_get_priority(priority) : 0;
    if (level >= 1 && level <= 9) set_field(t.priority, 1, std::string(1, level == 1 ? '0' : static_cast<char>('0' + level)));
    take_date(todo, ICAL_DUE_PROPERTY, t.deadline);
    take_date(todo, ICAL_DTSTART_PROPERTY, t.start_date);
    take_date(todo, ICAL_CREATED_PROPERTY, t.date_reported);
    take_date(todo, ICAL_COMPLETED_PROPERTY, t.date_completed);
    if (icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED && t.date_completed[0] == ' ')
      memcpy(t.date_completed, today, 7);
    FieldLoss loss;
    icalproperty *description = icalcomponent_get_first_property(todo, ICAL_DESCRIPTION_PROPERTY);
    const char *memo = description ? icalproperty_get_description(description) : nullptr;
    out->memo = memo_from_text(memo ? memo : "", &loss);
    t.memo_mark = out->memo.empty() ? ' ' : '+';
  }
  icalcomponent_free(root);
  return ok;
}
