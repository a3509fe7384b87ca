// Tasks as comma-separated values (RFC 4180): a header row, one row per
// task, CR LF after every row, UTF-8 text.
#pragma once
#include <string>

#include "openformats/folder_tasks.h"

// One field, quoted when it holds a comma, a quote, CR or LF (quotes doubled).
std::string csv_field(const std::string &text);
// The whole file: every field of the task record (links and the reserved
// bytes aside, which mean nothing outside the folder), the status on the
// export's day and the memo mark.
std::string tasks_to_csv(const ExportSet &set);
