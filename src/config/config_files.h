// TSK.CFG (the ConfigRecord, user settings) and SYS.CFG (the CounterFile,
// persistent counters).
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ConfigRecord {
  char compressed_print_code[21];
  char normal_print_code[21];
  char next_folder_code[4];
  char primary_dialing_prefix[11];
  char secondary_dialing_prefix[11];
  char hangup_sequence[11];
  int16_t default_sort_order;
  int16_t default_display_format;
  int16_t start_of_week;
};
struct CounterFile {
  uint32_t task_number_counter;
  uint32_t resource_number_counter;
  uint32_t start_counter;
  uint32_t spare_counter;
  uint16_t stamp;
};
#pragma pack(pop)
static_assert(sizeof(ConfigRecord) == 85);
static_assert(offsetof(ConfigRecord, normal_print_code) == 21);
static_assert(offsetof(ConfigRecord, next_folder_code) == 42);
static_assert(offsetof(ConfigRecord, primary_dialing_prefix) == 46);
static_assert(offsetof(ConfigRecord, secondary_dialing_prefix) == 57);
static_assert(offsetof(ConfigRecord, hangup_sequence) == 68);
static_assert(offsetof(ConfigRecord, default_sort_order) == 79);
static_assert(offsetof(ConfigRecord, default_display_format) == 81);
static_assert(offsetof(ConfigRecord, start_of_week) == 83);
static_assert(sizeof(CounterFile) == 18);
static_assert(offsetof(CounterFile, stamp) == 16);

constexpr uint32_t COUNTER_FAILED = 0xFFFFFFFFu;
constexpr uint32_t COUNTER_MASK = 0x3FFFFFFFu;  // counters keep 30 bits

enum CounterId { COUNTER_TASK = 0, COUNTER_RESOURCE = 1, COUNTER_START = 2 };

// What loading the configuration at start-up found.
enum ConfigLoad {
  CONFIG_LOADED = 0,      // both files read, or created when missing
  CONFIG_NOT_SAVED = 1,   // a missing file could not be created, or the start not counted:
                          // the program runs on with the settings in memory
  CONFIG_UNREADABLE = 2,  // TSK.CFG is there but cannot be read (held, no access, I/O
                          // fault): the defaults in memory must not replace it
};

// The functions below that take `directory` work on the files of that data
// directory.

void default_configuration(ConfigRecord *record);
// Reads TSK.CFG into `settings` (creating it with the defaults when missing),
// creates a missing SYS.CFG and counts the start. Draws nothing.
ConfigLoad load_configuration(const char *directory, ConfigRecord *settings);
// Replaces TSK.CFG with `settings`: written under a scratch name, synced and
// renamed over the old file, so a failed save leaves the old settings whole.
// 0, or -1 when the new file could not be put in place. A next folder code
// on disk ahead of the one in `settings` (another program created folders)
// is kept in the file.
int save_configuration(const char *directory, const ConfigRecord *settings);
// Copies the next folder code (three letters and a NUL; the one on disk when
// another program has advanced it) into `code`, advances it in `settings` and
// saves TSK.CFG. 0, or -1 when the save failed:
// then `code` is empty and must not name a folder, since the file on disk
// would hand the same code out again.
int take_folder_code(const char *directory, ConfigRecord *settings, char code[4]);
// Where a folder-creation callback takes its code from.
struct FolderCodeSource {
  const char *directory;
  ConfigRecord *settings;
};
// take_folder_code as a folder-creation callback; `source` is a FolderCodeSource.
int take_folder_code_from(void *source, char code[4]);
// New value of the counter, or COUNTER_FAILED.
uint32_t update_counter(const char *directory, int mode, CounterId counter);
uint32_t next_task_number(const char *directory, int mode);
uint32_t next_resource_number(const char *directory, int mode);
// Bytes a printer code text stands for.
int printer_code_bytes(const char *code, unsigned char *out, int max);
int is_printer_code_text(const char *text);

