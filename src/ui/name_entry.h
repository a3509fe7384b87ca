// The check of the forms that ask for a file name (folder, export file,
// report file).
#pragma once

// 1 when `name` may name a file; else shows "Invalid Character In Name =
// '%c' .. Re-Enter" with the first character it may not hold and returns 0,
// so the form stays open.
int accept_file_name(const char *name);
