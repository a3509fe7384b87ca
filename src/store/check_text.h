// Texts of the integrity checks that worklark-check prints: a message
// formatted into a fixed buffer, and why a file could not be opened.
#pragma once
#include <cstddef>

#include "platform/file_io.h"

// printf into `out` (`size` bytes, always ended), cut to fit.
void set_message(char *out, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// "missing", "in use by another program", "a symbolic link - refused" or
// "cannot be opened".
const char *open_failure_text(OpenFailure failure);
