// Fuzz target: arbitrary bytes as an import file of JSON task objects.
// Nothing may crash, and:
// - a refused file says why and hands out no task;
// - every task taken holds only what its fields can: each text field is
//   NUL-terminated within its width, each date blank or valid, the memo at
//   most the memo grid;
// - the accepted tasks, exported again and read back, are the same tasks
//   (the round trip holds for whatever the reader accepts).
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "open_formats_checks.h"
#include "openformats/task_json.h"
#include "openformats/task_text.h"

constexpr size_t MAX_INPUT_BYTES = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  check_reader(std::string(reinterpret_cast<const char *>(data), size), tasks_from_json, tasks_to_json);
  return 0;
}
