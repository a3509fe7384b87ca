// The directory name cache: finds the on-disk entry whose name differs only
// in case from a program name, by a lookup in watched names instead of a
// scan of the whole directory.
#pragma once
#include <string>

namespace directory_names {

// `directory`/`disk_name`, or `disk_name` alone for the current directory.
std::string join_path(const char *directory, const std::string &disk_name);
// The CP437 upper-case form by which names are compared; false when the
// on-disk name has no CP437 spelling.
bool comparable_name(const char *disk, std::string &upper);
// The on-disk (UTF-8) name in `directory` whose CP437 form equals `name`
// (CP437) after ASCII upper-casing. When several differ only in case, an
// entry that is not a link wins, then the lowest by byte value, so the
// choice does not depend on readdir order and a planted link never shadows
// the real file. Returns false when there is none (or the directory cannot
// be read).
bool resolve_case_insensitive(const char *directory, const char *name, std::string &found);

}  // namespace directory_names
