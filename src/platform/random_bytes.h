// Random bytes from the system, for ids that must not repeat anywhere.
#pragma once
#include <cstddef>

// Fills `buffer` with `count` bytes from the kernel's random source. 0, or
// -1 when it cannot give them.
int random_bytes(void *buffer, size_t count);
