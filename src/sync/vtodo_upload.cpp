/*
 * Builds the text to upload by rendering the task as a VTODO, parsing it with libical and, when
 * the server copy has a VTODO, moving properties from ours into that copy. Both versions are
 * reduced to SyncFields and compared as values, and PROPERTIES says which properties carry a field
 * that differs. Whatever has no row there, the UID included, stays as the server has it. Without a
 * server VTODO our own calendar is the result.
 */
#include "sync/vtodo_upload.h"

#include <libical/ical.h>

#include <strings.h>

#include <cstring>
#include <vector>

#include "openformats/task_ical.h"
#include "openformats/task_ids.h"
#include "sync/sync_fields.h"
#include "sync/vtodo_task.h"
#include "tasks/task_state.h"

namespace {

// Which field each property the export writes carries.
struct PropertyField {
  icalproperty_kind kind;
  int field;                     // a SyncField, or -1: always ours
  const char *x_name = nullptr;  // for our own X- properties
};
// A field may have several rows, which are then replaced together: a changed FIELD_COMPLETED moves
// both STATUS and COMPLETED, so the two cannot disagree. The X- rows share one kind and need their
// name, or replacing one would also remove other clients' X- properties.
const PropertyField PROPERTIES[] = {
    {ICAL_DTSTAMP_PROPERTY, -1},
    {ICAL_SUMMARY_PROPERTY, FIELD_DESCRIPTION},
    {ICAL_CATEGORIES_PROPERTY, FIELD_PROJECT},
    {ICAL_PRIORITY_PROPERTY, FIELD_PRIORITY},
    {ICAL_X_PROPERTY, FIELD_PRIORITY, ICAL_OWN_PRIORITY},
    {ICAL_CREATED_PROPERTY, FIELD_REPORTED},
    {ICAL_DTSTART_PROPERTY, FIELD_START},
    {ICAL_X_PROPERTY, FIELD_START, ICAL_OWN_START},
    {ICAL_DUE_PROPERTY, FIELD_DEADLINE},
    {ICAL_STATUS_PROPERTY, FIELD_COMPLETED},
    {ICAL_COMPLETED_PROPERTY, FIELD_COMPLETED},
    {ICAL_DESCRIPTION_PROPERTY, FIELD_MEMO},
    {ICAL_X_PROPERTY, FIELD_ASSIGNED, ICAL_OWN_ASSIGNED},
    {ICAL_X_PROPERTY, FIELD_RECORDED, ICAL_OWN_RECORDED},
    {ICAL_X_PROPERTY, FIELD_SYSTEMS, ICAL_OWN_SYSTEMS},
    {ICAL_X_PROPERTY, FIELD_BUDGET, ICAL_OWN_BUDGET},
    {ICAL_X_PROPERTY, FIELD_WORKED, ICAL_OWN_WORKED},
};

const char CALENDAR_HEAD[] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//WORKLARK//worklark-sync//EN\r\n";
const char CALENDAR_TAIL[] = "END:VCALENDAR\r\n";

icalcomponent *first_todo(icalcomponent *root) {
  if (!root) return nullptr;
  if (icalcomponent_isa(root) == ICAL_VTODO_COMPONENT) return root;
  return icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
}

bool is_property(icalproperty *p, const char *x_name) {
  const char *name = x_name ? icalproperty_get_x_name(p) : nullptr;
  return !x_name || (name && strcasecmp(name, x_name) == 0);
}

// Moves the properties of `kind` (of that X- name when one is given) from
// `from` into `into`, after removing those `into` had.
void replace_properties(icalcomponent *into, icalcomponent *from, icalproperty_kind kind, const char *x_name) {
  // `into` must be cleared first, or the properties just moved in would be found and freed. When
  // `from` has none of the kind, `into` ends with none, which is how a field emptied here
  // disappears from the server copy.
  for (icalcomponent *c : {into, from}) {
    // Collected before anything is removed, because libical keeps the iteration position inside
    // the component.
    std::vector<icalproperty *> found;
    for (icalproperty *p = icalcomponent_get_first_property(c, kind); p; p = icalcomponent_get_next_property(c, kind))
      if (is_property(p, x_name)) found.push_back(p);
    for (icalproperty *p : found) {
      // A removed property belongs to the caller, so it is either freed or given to `into`, whose
      // tree then frees it.
      icalcomponent_remove_property(c, p);
      if (c == into) icalproperty_free(p);
      else icalcomponent_add_property(into, p);
    }
  }
}

std::string ical_string(icalcomponent *c) {
  // The _r variant returns memory the caller must free.
  char *text = icalcomponent_as_ical_string_r(c);
  std::string out = text ? text : "";
  free(text);
  return out;
}

}  // namespace

std::string vtodo_upload(const OutsideTask &task, const std::string &uid, const char folder_code[4],
                         const TaskIds &ids, const std::string &server_copy) {
  ExportSet set;
  memcpy(set.folder_code, folder_code, 4);
  set.ids = &ids;
  stored_today(set.today);
  MidnightStamps dates;
  std::string ours_text = std::string(CALENDAR_HEAD) + task_to_vtodo(task, set, &dates) + CALENDAR_TAIL;
  icalcomponent *ours_root = icalparser_parse_string(ours_text.c_str());
  // This UID reaches the output only for a new resource, since PROPERTIES has no UID row.
  icalcomponent *ours = first_todo(ours_root);
  icalcomponent_set_uid(ours, uid.c_str());

  icalcomponent *server_root = server_copy.empty() ? nullptr : icalparser_parse_string(server_copy.c_str());
  icalcomponent *server = first_todo(server_root);
  std::string out;
  if (!server) {
    out = ical_string(ours_root);
  } else {
    OutsideTask theirs;
    std::string their_uid, error;
    SyncFields server_fields, our_fields = fields_of_task(task);
    // If the copy cannot be read as a task, for instance a cancelled one, server_fields stays
    // empty. Each field set in our task then replaces the server's properties, while a field empty
    // here, say the memo, compares equal and leaves DESCRIPTION alone.
    if (task_from_vtodo(server_copy, &theirs, &their_uid, &error)) server_fields = fields_of_task(theirs);
    for (const PropertyField &p : PROPERTIES)
      if (p.field < 0 || server_fields.value[p.field] != our_fields.value[p.field])
        replace_properties(server, ours, p.kind, p.x_name);
    out = ical_string(server_root);
  }
  if (server_root) icalcomponent_free(server_root);
  // Both trees are freed only after the text is made; moved properties go with the server's tree.
  icalcomponent_free(ours_root);
  return out;
}
