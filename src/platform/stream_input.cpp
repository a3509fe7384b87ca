// Zero-timeout look at a stdio input stream.
#include "platform/stream_input.h"

#include <poll.h>

#include <cerrno>

int stream_input_waiting(FILE *in) {
  // glibc keeps the unread part of the buffer between these two pointers.
  if (in->_IO_read_ptr < in->_IO_read_end) return 1;
  int fd = fileno(in);
  if (fd < 0) return 0;
  struct pollfd watch = {fd, POLLIN, 0};
  int ready;
  do ready = poll(&watch, 1, 0);
  while (ready < 0 && errno == EINTR);
  return ready > 0 ? 1 : 0;
}
