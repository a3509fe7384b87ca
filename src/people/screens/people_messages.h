// Texts the people screens show in more than one place.
#pragma once

// A write to RES.DB or CALENDAR.DB that did not reach the disk.
constexpr const char PEOPLE_WRITE_ERROR[] = "Disk Write Error - Changes Not Saved";
constexpr const char NO_CALENDAR_EXISTS[] = "No Calendar Exists";
