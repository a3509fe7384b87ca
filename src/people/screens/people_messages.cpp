/*
 * Holds the shared alert text; the header's extern gives the const array external linkage.
 */
#include "people/screens/people_messages.h"

const char NO_CALENDAR_EXISTS[] = "No Calendar Exists";
