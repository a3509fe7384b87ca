/*
 * Reads a calendar with the iCalendar import's own reader and then refuses a task that came
 * without a UID; on that refusal `out` is already filled.
 */
#include "sync/vtodo_task.h"

#include "openformats/ical_import.h"

bool task_from_vtodo(const std::string &ical, OutsideTask *out, std::string *uid, std::string *error) {
  if (!task_from_ical_object(ical, out, error)) return false;
  if (out->id.empty()) {
    *error = "a VTODO without UID";
    return false;
  }
  *uid = out->id;
  return true;
}
