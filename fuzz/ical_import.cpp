// Fuzz target: arbitrary bytes as an iCalendar import file. Nothing may
// crash, and:
// - a refused file says why and hands out no task;
// - every task taken holds only what its fields can (as for JSON);
// - the accepted tasks, exported as a calendar and read back, are the same
//   tasks.
#include <string>

#include "fuzz_support.h"
#include "open_formats_checks.h"
#include "openformats/ical_import.h"
#include "openformats/task_ical.h"

constexpr size_t MAX_INPUT_BYTES = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  check_reader(std::string(reinterpret_cast<const char *>(data), size), tasks_from_ical, tasks_to_ical);
  return 0;
}
