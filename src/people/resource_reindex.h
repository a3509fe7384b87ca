// Rebuilding the resource list from the people stored in RES.DB.
#pragma once
#include "people/resources.h"

// Relinks every record in use (after the list head) into department-then-
// name order, the order that inserting them one by one in record order
// gives (among equal keys the later record comes first), by sorting once
// instead of walking the list for each person. Free records stay out of the
// list. People linked, or -1 when a record could not be read or written.
int resource_rebuild_list(ResourceDatabase *db);
