// TSK.CFG and SYS.CFG: default bytes, round trip, short, held and unreadable
// files, saves that fail part way (the old file stays whole), counters modulo
// 2^30, folder codes and printer codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "data_dir_fixture.h"
#include "held_file.h"
#include "test_support.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

class ConfigFiles : public DataDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    memset(&config, 0, sizeof config);
  }

  void write_counters(uint32_t task, uint32_t resource, uint32_t start) {
    CounterFile file{task, resource, start, 0, 302};
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&file);
    write_file_bytes(path("SYS.CFG"), std::vector<unsigned char>(p, p + sizeof file));
  }
  // The names in the data directory, sorted: no scratch file may stay behind.
  std::vector<std::string> directory_entries() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  CounterFile read_counters() {
    CounterFile file;
    std::vector<unsigned char> bytes = read_file_bytes(path("SYS.CFG"));
    EXPECT_EQ(bytes.size(), sizeof file);
    memset(&file, 0, sizeof file);
    memcpy(&file, bytes.data(), std::min(bytes.size(), sizeof file));
    return file;
  }
};

std::vector<unsigned char> text_field(const char *text, int width) {
  std::vector<unsigned char> field(width + 1, ' ');
  memcpy(field.data(), text, strlen(text));
  field[width] = 0;
  return field;
}

TEST_F(ConfigFiles, FirstStartCreatesBothFilesWithDefaults) {
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  std::vector<unsigned char> expected;
  auto add = [&](const std::vector<unsigned char> &part) { expected.insert(expected.end(), part.begin(), part.end()); };
  add(text_field("1B 0F", 20));
  add(text_field("1B 49 00", 20));
  add({'A', 'A', 'A', 0});
  add(text_field("ATDT", 10));
  add(text_field("", 10));
  add(text_field("ATH", 10));
  add({0, 0, 2, 0, 0, 0});
  ASSERT_EQ(expected.size(), 85u);
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), expected);

  // Start counter already 1; stamp 302 little-endian.
  std::vector<unsigned char> counters_bytes = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x2E, 0x01};
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), counters_bytes);
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"SYS.CFG", "TSK.CFG"}));
  EXPECT_EQ(memcmp(&config, expected.data(), 85), 0);
}

TEST_F(ConfigFiles, SavedSettingsComeBackAtTheNextStart) {
  load_configuration(data_directory, &config);
  config.default_sort_order = 4;
  config.default_display_format = 3;
  config.start_of_week = 6;
  memcpy(config.primary_dialing_prefix, "ATDP9,    ", 10);
  ASSERT_EQ(save_configuration(data_directory, &config), 0);
  ConfigRecord saved = config;
  memset(&config, 0, sizeof config);
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  EXPECT_EQ(memcmp(&config, &saved, sizeof config), 0);
  EXPECT_EQ(uint32_t{read_counters().start_counter}, 2u);
}

TEST_F(ConfigFiles, SaveReportsAFileThatCannotBeWritten) {
  default_configuration(&config);
  fault_fail_nth_write(1);
  EXPECT_EQ(save_configuration(data_directory, &config), -1);
  fault_reset();
  EXPECT_EQ(save_configuration((dir + "/no-such-directory").c_str(), &config), -1);
}

TEST_F(ConfigFiles, SaveRefusesAConfigurationThatIsALink) {
  std::string outside = make_temp_dir();
  const std::vector<unsigned char> kept = {'k', 'e', 'e', 'p'};
  write_file_bytes(outside + "/notes", kept);
  ASSERT_EQ(symlink((outside + "/notes").c_str(), path("TSK.CFG").c_str()), 0);
  EXPECT_NE(save_configuration(data_directory, &config), 0);
  EXPECT_EQ(read_file_bytes(outside + "/notes"), kept);  // not cut to a configuration
  remove_tree(outside);
}

// A save that fails at any point (the write, or putting the new file in
// place over one another process holds) leaves the settings on disk as they
// were, and no scratch file behind.
TEST_F(ConfigFiles, FailedSaveLeavesTheOldSettingsWhole) {
  ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  memcpy(config.primary_dialing_prefix, "ATDP9,    ", 10);
  ASSERT_EQ(save_configuration(data_directory, &config), 0);
  std::vector<unsigned char> before = read_file_bytes(path("TSK.CFG"));
  ASSERT_EQ(before.size(), 85u);

  config.start_of_week = 5;
  fault_fail_nth_write(1);
  EXPECT_EQ(save_configuration(data_directory, &config), -1);
  fault_reset();
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), before);
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"SYS.CFG", "TSK.CFG"}));

  {
    HeldFile held(dir, "TSK.CFG");
    ASSERT_TRUE(held.holding);
    EXPECT_EQ(save_configuration(data_directory, &config), -1);
  }
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), before);
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"SYS.CFG", "TSK.CFG"}));

  EXPECT_EQ(save_configuration(data_directory, &config), 0);
  EXPECT_EQ(read_file_bytes(path("TSK.CFG"))[83], 5);

}

// What a start finds: files it cannot create are reported and the program
// runs on; a TSK.CFG that is there but cannot be read is left alone and
// reported, since its folder code is unknown.
TEST_F(ConfigFiles, LoadReportsWhatItCouldNotDo) {
  fault_fail_nth_write(1);  // the new TSK.CFG
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_NOT_SAVED);
  EXPECT_FALSE(file_exists(path("TSK.CFG")));
  EXPECT_STREQ(config.next_folder_code, "AAA");
  EXPECT_EQ(uint32_t{read_counters().start_counter}, 1u);

  remove_tree(dir);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  fault_fail_nth_write(2);  // the new SYS.CFG
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_NOT_SAVED);
  EXPECT_EQ(file_length(path("TSK.CFG")), 85);
  EXPECT_FALSE(file_exists(path("SYS.CFG")));
  EXPECT_EQ(directory_entries(), std::vector<std::string>{"TSK.CFG"});
  fault_reset();

  // Held by another process: nothing is written, the start is not counted.
  ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  memcpy(config.next_folder_code, "KQZ", 4);
  ASSERT_EQ(save_configuration(data_directory, &config), 0);
  std::vector<unsigned char> saved = read_file_bytes(path("TSK.CFG"));
  {
    HeldFile held(dir, "TSK.CFG");
    ASSERT_TRUE(held.holding);
    EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_UNREADABLE);
  }
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), saved);
  EXPECT_EQ(uint32_t{read_counters().start_counter}, 1u);

  // A read that fails (here a directory in the file's place).
  remove((dir + "/TSK.CFG").c_str());
  ASSERT_EQ(mkdir(path("TSK.CFG").c_str(), 0700), 0);
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_UNREADABLE);

  // A SYS.CFG too short to count in.
  rmdir(path("TSK.CFG").c_str());
  write_file_bytes(path("SYS.CFG"), {1, 2, 3});
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_NOT_SAVED);
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(ConfigFiles, ShortConfigurationIsReadAsFarAsItGoes) {
  std::vector<unsigned char> bytes = text_field("1B 0F", 20);
  bytes.push_back('1');
  bytes.push_back('2');  // 23 bytes: the normal code is cut short
  write_file_bytes(path("TSK.CFG"), bytes);
  EXPECT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  EXPECT_EQ(memcmp(config.compressed_print_code, bytes.data(), 21), 0);
  EXPECT_EQ(config.normal_print_code[0], '1');
  EXPECT_EQ(config.normal_print_code[1], '2');
  EXPECT_EQ(config.normal_print_code[2], 0);
  EXPECT_EQ(config.next_folder_code[0], 0);
  EXPECT_EQ(int{config.default_display_format}, 0);
  EXPECT_EQ(int{config.start_of_week}, 0);
  EXPECT_EQ(file_length(path("TSK.CFG")), 23);  // not rewritten
  // A damaged folder code still yields three letters.
  char code[4];
  EXPECT_EQ(take_folder_code(data_directory, &config, code), 0);
  EXPECT_STREQ(code, "AAA");
  EXPECT_STREQ(config.next_folder_code, "AAB");
}

TEST_F(ConfigFiles, CountersKeepThirtyBits) {
  struct Case {
    uint32_t start;
    int mode;
    uint32_t expected;
  } cases[] = {
      {0, -1, 1073741823u}, {1073741823u, +1, 0}, {41, 0, 41}, {41, +1, 42}, {42, -1, 41}, {0xFFFFFFF0u, 0, 0x3FFFFFF0u},
  };
  for (const Case &c : cases) {
    write_counters(c.start, 7, 3);
    EXPECT_EQ(next_task_number(data_directory, c.mode), c.expected) << c.start << " mode " << c.mode;
    CounterFile after = read_counters();
    EXPECT_EQ(uint32_t{after.task_number_counter}, c.expected);
    EXPECT_EQ(uint32_t{after.resource_number_counter}, 7u);
    EXPECT_EQ(uint32_t{after.start_counter}, 3u);
    EXPECT_EQ(int{after.stamp}, 302);
  }
  write_counters(5, 0, 0);
  EXPECT_EQ(next_resource_number(data_directory, -1), 1073741823u);
  EXPECT_EQ(uint32_t{read_counters().task_number_counter}, 5u);
}

TEST_F(ConfigFiles, CounterFailsOnAMissingOrShortFile) {
  EXPECT_EQ(next_task_number(data_directory, +1), COUNTER_FAILED);
  std::vector<unsigned char> short_file = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  write_file_bytes(path("SYS.CFG"), short_file);
  EXPECT_EQ(next_task_number(data_directory, +1), COUNTER_FAILED);
  EXPECT_EQ(read_file_bytes(path("SYS.CFG")), short_file);
}

// The counter's 18 bytes are overwritten in place: a write that fails leaves
// the old bytes, and the retry counts the number once.
TEST_F(ConfigFiles, FailedCounterWriteIsRetriedAndCountsOnce) {
  write_counters(10, 4, 2);
  fault_fail_nth_write(1);
  EXPECT_EQ(next_task_number(data_directory, +1), 11u);
  CounterFile after = read_counters();
  EXPECT_EQ(uint32_t{after.task_number_counter}, 11u);
  EXPECT_EQ(uint32_t{after.resource_number_counter}, 4u);
  EXPECT_EQ(uint32_t{after.start_counter}, 2u);
}

TEST_F(ConfigFiles, CounterHeldByAnotherProcessFailsAndLeavesTheValue) {
  write_counters(10, 0, 0);
  HeldFile held(dir, "SYS.CFG");
  ASSERT_TRUE(held.holding);
  EXPECT_EQ(next_task_number(data_directory, +1), COUNTER_FAILED);
  held.let_go();
  EXPECT_EQ(uint32_t{read_counters().task_number_counter}, 10u);
  EXPECT_EQ(next_task_number(data_directory, +1), 11u);
}

TEST_F(ConfigFiles, FolderCodesCountInBaseTwentySix) {
  struct Case {
    const char *before, *after;
  } cases[] = {{"AAA", "AAB"}, {"AAZ", "ABA"}, {"AZZ", "BAA"}, {"ZZZ", "AAA"}, {"MZY", "MZZ"}};
  for (const Case &c : cases) {
    default_configuration(&config);
    memcpy(config.next_folder_code, c.before, 4);
    char code[4];
    EXPECT_EQ(take_folder_code(data_directory, &config, code), 0);
    EXPECT_STREQ(code, c.before);
    EXPECT_STREQ(config.next_folder_code, c.after);
    std::vector<unsigned char> saved = read_file_bytes(path("TSK.CFG"));
    ASSERT_EQ(saved.size(), 85u);
    EXPECT_EQ(memcmp(saved.data() + 42, c.after, 4), 0);
  }
}

// A code whose taking could not be saved is not handed out: the file on disk
// would give it again. The next good take skips it rather than reuse it.
TEST_F(ConfigFiles, FolderCodeWhoseSaveFailedIsNotHandedOut) {
  ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  char code[4] = "XYZ";
  fault_fail_nth_write(1);
  EXPECT_EQ(take_folder_code(data_directory, &config, code), -1);
  EXPECT_STREQ(code, "");
  fault_reset();
  EXPECT_EQ(read_file_bytes(path("TSK.CFG"))[42], 'A');
  EXPECT_EQ(read_file_bytes(path("TSK.CFG"))[44], 'A');
  EXPECT_EQ(take_folder_code(data_directory, &config, code), 0);
  EXPECT_STREQ(code, "AAB");
  std::vector<unsigned char> saved = read_file_bytes(path("TSK.CFG"));
  EXPECT_EQ(std::string(saved.begin() + 42, saved.begin() + 46), std::string("AAC\0", 4));
}

// worklark-import creates folders while the full screen runs on the same
// directory: a code another program took since our start is not handed out
// again (two folders of one code share their memo names, and deleting one
// deletes the other's memos), and saving the settings keeps its advance.
TEST_F(ConfigFiles, FolderCodeTakenByAnotherProgramIsNotHandedOutAgain) {
  ASSERT_EQ(load_configuration(data_directory, &config), CONFIG_LOADED);
  auto set_disk_code = [&](const char *code) {
    std::vector<unsigned char> bytes = read_file_bytes(path("TSK.CFG"));
    ASSERT_EQ(bytes.size(), 85u);
    memcpy(bytes.data() + 42, code, 3);
    write_file_bytes(path("TSK.CFG"), bytes);
  };
  auto disk_code = [&] {
    std::vector<unsigned char> bytes = read_file_bytes(path("TSK.CFG"));
    return std::string(bytes.begin() + 42, bytes.begin() + 45);
  };
  set_disk_code("AAC");  // another program took AAA and AAB
  char code[4];
  EXPECT_EQ(take_folder_code(data_directory, &config, code), 0);
  EXPECT_STREQ(code, "AAC");
  EXPECT_EQ(disk_code(), "AAD");
  set_disk_code("AAF");
  EXPECT_EQ(save_configuration(data_directory, &config), 0);  // a Setup change
  EXPECT_EQ(disk_code(), "AAF");
  EXPECT_EQ(take_folder_code(data_directory, &config, code), 0);
  EXPECT_STREQ(code, "AAF");
}

TEST_F(ConfigFiles, PrinterCodeTextsBecomeBytes) {
  struct Case {
    const char *text;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"1B 0F               ", {27, 15}},
      {"1B 49 00            ", {27, 73, 0}},
      {"12                  ", {18}},
      {"                    ", {}},
      {"1B                  ", {27}},
      {"   1B    0F   ", {27, 15}},
      {"123", {0x23}},  // only the last two digits of a group count
      {"FF 0 A", {255, 0, 10}},
      {"", {}},
  };
  for (const Case &c : cases) {
    unsigned char out[20];
    int n = printer_code_bytes(c.text, out, sizeof out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.bytes) << '"' << c.text << '"';
  }
  // The field is 20 characters: a text without its NUL stops there.
  char unterminated[32];
  memset(unterminated, ' ', sizeof unterminated);
  memcpy(unterminated + 18, "1B", 2);
  memcpy(unterminated + 25, "0F", 2);
  unsigned char out[20];
  int n = printer_code_bytes(unterminated, out, sizeof out);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0], 27);
}

TEST_F(ConfigFiles, PrinterCodeFieldCheck) {
  struct Case {
    const char *text;
    int ok;
  } cases[] = {
      {"1B 49 00            ", 1}, {"                    ", 1}, {"0123456789ABCDEF    ", 1},
      {"1b 0f               ", 0}, {"1G                  ", 0}, {"1B,0F               ", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(is_printer_code_text(c.text), c.ok) << c.text;
}

}  // namespace
