// Texts the people screens show in more than one place (a write that did
// not reach the disk is the ui's DISK_WRITE_ERROR).
#pragma once

extern const char NO_CALENDAR_EXISTS[];
