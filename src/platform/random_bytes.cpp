// The kernel's random source through getrandom(2), which blocks only until
// the pool is first seeded at boot.
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

int random_bytes(void *buffer, size_t count) {
  unsigned char *at = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = getrandom(at + done, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}
