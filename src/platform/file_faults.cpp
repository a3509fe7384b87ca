// The fault countdowns of the file services and the calls that arm them.
#include "platform/file_faults.h"

#include <unistd.h>

#include "platform/file_io.h"

namespace file_faults {

// Arming a fault stores a call number in a countdown and recomputes faults_armed, which the file
// services test before they consult a countdown. Matching calls then lower it through fault_due or
// stop_if_due until one reaches zero. A new countdown must also join the test in rearm, or arming
// it alone has no effect.
bool faults_armed = false;
int open_countdown = 0;
int read_countdown = 0;
int write_countdown = 0;
int short_read_countdown = 0;
int sync_countdown = 0;
int delete_countdown = 0;
int stop_countdown = 0;
int rename_countdown = 0;
int truncate_countdown = 0;
long short_read_bytes = 0;

namespace {

void rearm() {
  faults_armed = open_countdown > 0 || read_countdown > 0 || write_countdown > 0 ||
                 short_read_countdown > 0 || sync_countdown > 0 || delete_countdown > 0 || stop_countdown > 0 ||
                 rename_countdown > 0 || truncate_countdown > 0;
}

}  // namespace

void stop_if_due() {
  // No rearm is needed: reaching zero ends the process, and _exit skips atexit handlers and stdio
  // flushing, as a kill would.
  if (stop_countdown > 0 && --stop_countdown == 0) _exit(FAULT_STOP_STATUS);
}

bool fault_due(int &countdown) {
  // A spent countdown stays at zero, so a fault fires once: from 2, successive calls give false,
  // true, false.
  if (countdown <= 0) return false;
  bool due = --countdown == 0;
  rearm();
  return due;
}

}  // namespace file_faults

using namespace file_faults;

void fault_fail_nth_open(int n) {
  open_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_read(int n) {
  read_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_write(int n) {
  write_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_short_nth_read(int n, long bytes) {
  short_read_countdown = n > 0 ? n : 0;
  // With a limit of 0 the shortened read returns 0, which looks like end of file.
  short_read_bytes = bytes > 0 ? bytes : 0;
  rearm();
}

void fault_fail_nth_sync(int n) {
  sync_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_delete(int n) {
  delete_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_stop_at_nth_change(int n) {
  stop_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_rename(int n) {
  rename_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_fail_nth_truncate(int n) {
  truncate_countdown = n > 0 ? n : 0;
  rearm();
}

void fault_reset() {
  open_countdown = read_countdown = write_countdown = short_read_countdown = sync_countdown = delete_countdown = 0;
  stop_countdown = rename_countdown = truncate_countdown = 0;
  short_read_bytes = 0;
  rearm();
}
