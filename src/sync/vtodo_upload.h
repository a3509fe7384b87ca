// The calendar data a sync uploads for a task: the iCalendar export's VTODO
// under the task's UID. Over a resource the server already holds, the
// server's copy is kept and only the properties of fields that differ are
// replaced, so what other clients added (alarms, more categories, a longer
// description, their own X- properties) survives our writes.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"
#include "openformats/task_ids.h"

// `server_copy` is the resource's data as last read, or "" for a new one.
// `folder_code` and `ids` are the export's. `uid` names a new resource
// (normally outside_uid of the task); one the server holds keeps its UID.
std::string vtodo_upload(const OutsideTask &task, const std::string &uid, const char folder_code[4],
                         const TaskIds &ids, const std::string &server_copy);
