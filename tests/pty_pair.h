// A pseudo-terminal standing in for a modem on a serial port: the program
// opens the slave side as its port; the test reads what was sent from the
// master side.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

struct PtyPair {
  int master = -1;
  std::string slave;
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char *name = ptsname(master);
    if (name) slave = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    if (master >= 0) close(master);
  }
  bool ok() const { return master >= 0 && !slave.empty(); }
  // Everything sent so far: reads until nothing more comes for 100 ms.
  std::string received() {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, (size_t)n);
    }
    return out;
  }
};
