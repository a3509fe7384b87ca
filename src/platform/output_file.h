// Writing a whole output file that the user named (an export's -o FILE):
// never a data file, so the name is taken as given and links are followed.
#pragma once
#include <string>

// Puts `count` bytes at `path`. A regular file (or a missing name) is
// written under a scratch name in the same directory, synced and renamed
// into place only when complete, so a failed write leaves whatever was there
// before untouched; the new file keeps the old one's permissions. A device,
// FIFO or terminal is written directly and never removed or truncated. 0,
// or -1 with `error` saying why (the system's reason); a failed sync of the
// directory after the rename is a failure too, though the new file is in
// place, since a power cut could still undo the rename.
int write_output_file(const std::string &path, const void *data, long count, std::string *error);
