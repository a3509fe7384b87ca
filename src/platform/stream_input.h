// Whether a line-oriented reader of a stdio stream would block: lets a shell
// put off its slow work (syncing files) while a batch is still streaming in,
// and do it before it waits on a user.
#pragma once
#include <cstdio>

// 1 when a read from `in` would not block: bytes wait in the stream's buffer,
// or its descriptor is readable (data, end of file or hang-up) right now.
// 0 when the next read would wait, or when that cannot be known (a stream
// without a descriptor whose buffer is empty).
int stream_input_waiting(FILE *in);
