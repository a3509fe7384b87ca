#include "app/startup.h"

#include <cstdio>

int run_full_screen(const Options &) {
  fputs("WORKLARK: the full-screen interface is not available in this build yet.\n", stderr);
  return 1;
}
