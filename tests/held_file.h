// A child process that holds a file of a data directory open (and so
// locked) until the object goes away, the way a second copy of the program
// would.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/file_io.h"

struct HeldFile {
  pid_t child = -1;
  int ready[2] = {-1, -1}, release[2] = {-1, -1};
  bool holding = false;
  HeldFile(const std::string &dir, const char *name) {
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    child = fork();
    if (child == 0) {
      int fd = file_open(dir.c_str(), name, OPEN_UPDATE);
      char c = fd >= 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(2);
      if (read(release[0], &c, 1) != 1) _exit(2);
      _exit(0);
    }
    char c = 0;
    holding = child > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
  }
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;
  // Lets the child go and waits for it.
  void let_go() {
    if (child > 0) {
      if (write(release[1], "x", 1) != 1) kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      child = -1;
    }
  }
  ~HeldFile() {
    let_go();
    for (int fd : {ready[0], ready[1], release[0], release[1]})
      if (fd >= 0) close(fd);
  }
};
