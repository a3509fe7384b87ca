// Fuzz target: arbitrary TSK.CFG and SYS.CFG bytes. The input is
//   byte 0   flags: bit 0 no TSK.CFG, bit 1 no SYS.CFG, bits 2-3 the mode of
//            the extra counter updates (0 none, 1 up, 2 down, 3 unchanged)
//   byte 1   length of TSK.CFG (the rest of the input is SYS.CFG)
//   ...      TSK.CFG bytes, then SYS.CFG bytes
// The settings are loaded, a folder code taken, the printer codes decoded and
// every counter moved. Nothing may crash, and:
// - a folder code is always three capital letters;
// - a counter read from a whole SYS.CFG moves by exactly the step asked, in
//   30 bits; a SYS.CFG too short to hold the counters is refused and never
//   changed (its numbers would be made up);
// - the settings saved read back the same.
#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "reports/report_output.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "tasks/folder_check.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

constexpr size_t MAX_INPUT_BYTES = 1024;
constexpr int COUNTER_BYTES = sizeof(CounterFile);

uint32_t stored_counter(const std::vector<uint8_t> &file, CounterId counter) {
  uint32_t value;
  memcpy(&value, file.data() + 4 * static_cast<int>(counter), sizeof value);
  return value;
}

// Moves one counter and checks the file against what it held before.
void move_counter(const std::string &directory, int mode, CounterId counter) {
  std::vector<uint8_t> before = fuzz_read_file(directory, "SYS.CFG");
  uint32_t value = update_counter(directory.c_str(), mode, counter);
  std::vector<uint8_t> after = fuzz_read_file(directory, "SYS.CFG");
  if (before.size() < static_cast<size_t>(COUNTER_BYTES)) {
    FUZZ_CHECK(value == COUNTER_FAILED);
    FUZZ_CHECK(after == before);
    return;
  }
  uint32_t expected = (stored_counter(before, counter) + static_cast<uint32_t>(mode > 0 ? 1 : mode < 0 ? -1 : 0)) &
                      COUNTER_MASK;
  FUZZ_CHECK(value == expected);
  FUZZ_CHECK(stored_counter(after, counter) == expected);
  FUZZ_CHECK(after.size() == before.size());
  // Only the counter asked for changes; the rest of the file stays.
  for (size_t i = 0; i < after.size(); ++i)
    if (i / 4 != static_cast<size_t>(counter) || i >= 12) FUZZ_CHECK(after[i] == before[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > MAX_INPUT_BYTES) return 0;
  int flags = data[0];
  size_t config_length = data[1] < size - 2 ? data[1] : size - 2;
  const uint8_t *config_bytes = data + 2;
  const uint8_t *counter_bytes = config_bytes + config_length;
  size_t counter_length = size - 2 - config_length;

  std::string directory = fuzz_make_data_directory();
  clock_use_virtual(true);  // the counter retries wait on the clock
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  if (!(flags & 1)) fuzz_write_file(directory, "TSK.CFG", config_bytes, config_length);
  if (!(flags & 2)) fuzz_write_file(directory, "SYS.CFG", counter_bytes, counter_length);

  std::vector<uint8_t> counters_before = fuzz_read_file(directory, "SYS.CFG");
  bool counters_whole = !(flags & 2) && counter_length >= static_cast<size_t>(COUNTER_BYTES);
  FUZZ_CHECK(load_configuration(directory.c_str(), &config) != CONFIG_UNREADABLE);
  // A missing file is created; one that exists is never cut or grown.
  FUZZ_CHECK(fuzz_file_size(directory, "TSK.CFG") == (flags & 1 ? static_cast<long>(sizeof(ConfigRecord))
                                                                 : static_cast<long>(config_length)));
  std::vector<uint8_t> counters_after = fuzz_read_file(directory, "SYS.CFG");
  if (flags & 2) {
    FUZZ_CHECK(counters_after.size() == static_cast<size_t>(COUNTER_BYTES));
    FUZZ_CHECK(stored_counter(counters_after, COUNTER_START) == 1);
  } else if (counters_whole) {
    FUZZ_CHECK(stored_counter(counters_after, COUNTER_START) ==
               ((stored_counter(counters_before, COUNTER_START) + 1) & COUNTER_MASK));
  } else {
    FUZZ_CHECK(counters_after == counters_before);
  }

  char code[4];
  FUZZ_CHECK(take_folder_code(directory.c_str(), &config, code) == 0);
  FUZZ_CHECK(strlen(code) == 3);
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(code[i] >= 'A' && code[i] <= 'Z');

  unsigned char printer[20];
  FUZZ_CHECK(printer_code_bytes(config.compressed_print_code, printer, sizeof printer) <= 20);
  FUZZ_CHECK(printer_code_bytes(config.normal_print_code, printer, 3) <= 3);
  is_printer_code_text(config.compressed_print_code);
  is_printer_code_text(config.normal_print_code);
  // The codes as a printed report sends them: at most 20 bytes each.
  ReportSettings settings{1, 0, '-'};
  ReportOutput out;
  open_report_printer(&out, &settings);
  send_printer_code(&out, config.compressed_print_code);
  FUZZ_CHECK(out.job.bytes.size() <= 20);
  send_printer_code(&out, config.normal_print_code);
  FUZZ_CHECK(out.job.bytes.size() <= 40);

  int mode = (flags >> 2) & 3;
  if (mode != 0) {
    int step = mode == 1 ? 1 : mode == 2 ? -1 : 0;
    move_counter(directory, step, COUNTER_TASK);
    move_counter(directory, step, COUNTER_RESOURCE);
    move_counter(directory, step, COUNTER_START);
  }
  next_task_number(directory.c_str(), +1);
  next_resource_number(directory.c_str(), -1);

  // What is saved reads back as it was.
  ConfigRecord saved = config;
  FUZZ_CHECK(save_configuration(directory.c_str(), &config) == 0);
  memset(&config, 0, sizeof config);
  FUZZ_CHECK(load_configuration(directory.c_str(), &config) != CONFIG_UNREADABLE);
  FUZZ_CHECK(memcmp(&config, &saved, sizeof config) == 0);

  char message[80];
  FUZZ_CHECK(check_config_file_size(directory.c_str(), "TSK.CFG", sizeof(ConfigRecord), message, sizeof message) ==
             CHECK_SOUND);
  check_config_file_size(directory.c_str(), "SYS.CFG", COUNTER_BYTES, message, sizeof message);

  clock_use_virtual(false);
  fuzz_remove_data_directory(directory);
  return 0;
}
