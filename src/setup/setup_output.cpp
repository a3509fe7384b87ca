// Console output of the setup program.
#include "setup/setup_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/raw_input.h"

namespace {

bool waits_off = false;

}  // namespace

void setup_write(const char *text) { std::fputs(cp437_to_utf8(text).c_str(), stdout); }

void setup_clear_screen() { raw_output_clear_screen(); }

void setup_wait(long ms) {
  // Flushed even with waits off; otherwise buffered text could stay unseen during the pause.
  std::fflush(stdout);
  if (!waits_off) clock_delay_ms(ms);
}

void setup_skip_waits() { waits_off = true; }

void setup_exit(int status) {
  std::fflush(stdout);
  // main has already called this before its own exits, so it must tolerate being called twice.
  raw_input_end();
  std::exit(status);
}
