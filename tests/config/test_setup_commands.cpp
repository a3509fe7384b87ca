// The Setup menu commands on the memory console: each choice reaches the
// settings and TSK.CFG, every cancel leaves both as they were, and a save
// that fails is shown instead of the confirmation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "config/screens/setup_commands.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "store/text_helpers.h"
#include "data_dir_fixture.h"
#include "test_support.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/message_shots.h"
#include "ui/ui_fixture.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

// Settings fields are blank filled, so an expected value has to be as well: "12" at width 20
// becomes the two digits and 18 blanks. A text longer than the width would be cut to it.
std::string padded(const char *text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// A test queues its keys first, then calls one command, which takes them from the queue and
// returns when its menu or form is done. The outcome is then checked in three places: the record
// in memory, TSK.CFG read back from disk, and the last captured screen.
class SetupCommands : public DataDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    set_enter_mode(1);
    start_message_shots();
    // The record is shared by all tests here, so it is reset and saved before each one. Memory and
    // TSK.CFG then start out equal, which the cancel tests rely on.
    default_configuration(&config);
    ASSERT_EQ(save_configuration(data_directory, &config), 0);
  }
  void TearDown() override {
    // Closes windows until none is left to close, while the memory screen still exists.
    while (close_window()) {
    }
    stop_message_shots();
    stop_memory_screen();
    DataDirTest::TearDown();
  }

  void keys(const std::vector<int> &codes) {
    for (int key : codes) keyboard_queue_key(key);
  }

  // Reads the file afresh on each call, so a check sees what was really saved. The zeroed record
  // and the smaller of the two sizes keep a short file from being read past its end; the missing
  // part compares as zeros.
  ConfigRecord stored() {
    ConfigRecord record;
    std::vector<unsigned char> bytes = read_file_bytes(path("TSK.CFG"));
    EXPECT_EQ(bytes.size(), sizeof record);
    memset(&record, 0, sizeof record);
    memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
  }
  // Looks only at the newest shot, and the words must stand within a single row. With no shot
  // taken the answer is false.
  bool last_shot_shows(const std::string &words) {
    const auto &shots = message_shots();
    if (shots.empty()) return false;
    for (const std::string &row : shots.back())
      if (row.find(words) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SetupCommands, PrinterChoicesStoreTheirCodesAndConfirm) {
  struct Case {
    int key;
    const char *normal, *compressed, *message;
  };
  // The codes are hexadecimal text, so "12" stands for the single byte 18. N blanks both fields.
  const Case cases[] = {
      {'P', "1B 49 00", "1B 0F", "System Configured for PROPRINTER"},
      {'E', "12", "1B 0F", "System Configured for EPSON Printer"},
      {'N', "", "", "WORKLARK Configured for No Printer Control Codes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    keys({c.key});
    // Armed before the call, because the message appears while the command is running.
    arm_message_shot();
    setup_printer(data_directory, &config);
    EXPECT_EQ(std::string(config.normal_print_code), padded(c.normal, 20));
    EXPECT_EQ(std::string(stored().normal_print_code), padded(c.normal, 20));
    EXPECT_EQ(std::string(stored().compressed_print_code), padded(c.compressed, 20));
    EXPECT_TRUE(last_shot_shows(c.message));
  }
}

TEST_F(SetupCommands, EscapeInPrinterMenuChangesNothing) {
  std::vector<unsigned char> before = read_file_bytes(path("TSK.CFG"));
  keys({KEY_ESC});
  arm_message_shot();
  setup_printer(data_directory, &config);
  EXPECT_TRUE(last_shot_shows("Printer Selection Canceled"));
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), before);
}

TEST_F(SetupCommands, CustomCodesAreStoredInUpperCaseAndCheckedAsHex) {
  // Blanks out the default "1B 49 00", so that only the typed characters can end up in the field.
  // The result is 20 blanks and the NUL.
  snprintf(config.normal_print_code, sizeof config.normal_print_code, "%-20s", "");
  keys({'C', '1', 'b', ' ', '0', 'f', KEY_F6});
  setup_printer(data_directory, &config);
  EXPECT_EQ(std::string(stored().normal_print_code), padded("1B 0F", 20));

  // "1G" is refused ("Invalid Entry"); Esc then ends the alert, the form
  // and its "Data Entry Canceled", and the stored codes stay.
  keys({'C', '1', 'G', KEY_F6, KEY_ESC, KEY_ESC, KEY_ESC});
  setup_printer(data_directory, &config);
  EXPECT_EQ(std::string(config.normal_print_code), padded("1B 0F", 20));
  EXPECT_EQ(std::string(stored().normal_print_code), padded("1B 0F", 20));
}

TEST_F(SetupCommands, EscapeInDialingFormRestoresEveryField) {
  // Ten characters and the NUL fill the field exactly. The value differs from the default, so a
  // cancel that went back to defaults would be noticed.
  strcpy(config.primary_dialing_prefix, "9,        ");
  ASSERT_EQ(save_configuration(data_directory, &config), 0);
  ConfigRecord before = config;
  // Two fields are edited before Esc, so restoring just the current one would fail the comparison
  // of the whole record.
  keys({'1', '2', KEY_DOWN, '3', '4', KEY_ESC});
  arm_message_shot();
  setup_dialing(data_directory, &config);
  EXPECT_EQ(memcmp(&config, &before, sizeof config), 0);
  EXPECT_TRUE(last_shot_shows("Data Entry Canceled"));
  EXPECT_EQ(std::string(stored().primary_dialing_prefix), "9,        ");
}

TEST_F(SetupCommands, DialingFormSavesWithoutConfirmation) {
  snprintf(config.primary_dialing_prefix, sizeof config.primary_dialing_prefix, "%-10s", "");
  // The second KEY_DOWN passes over the middle field to the hangup sequence, where "+++" covers
  // the three letters of the default "ATH".
  keys({'A', 'T', KEY_DOWN, KEY_DOWN, '+', '+', '+', KEY_F6});
  setup_dialing(data_directory, &config);
  EXPECT_EQ(std::string(stored().primary_dialing_prefix), padded("AT", 10));
  EXPECT_EQ(std::string(stored().hangup_sequence), padded("+++", 10));
}

// A command changes and saves the settings it is given, the form's fields
// included, and no other copy.
TEST_F(SetupCommands, CommandsWorkOnTheSettingsTheyAreGiven) {
  // The shared record stays at its defaults while the other is edited, so a command that wrote to
  // the wrong one would show up here.
  ConfigRecord before = config;
  ConfigRecord given;
  default_configuration(&given);
  snprintf(given.primary_dialing_prefix, sizeof given.primary_dialing_prefix, "%-10s", "");
  keys({'A', 'T', KEY_F6});
  setup_dialing(data_directory, &given);
  EXPECT_EQ(std::string(given.primary_dialing_prefix), padded("AT", 10));
  keys({'H'});  // T~hr
  setup_week_start(data_directory, &given);
  EXPECT_EQ(static_cast<int>(given.start_of_week), 3);
  EXPECT_EQ(memcmp(&config, &before, sizeof config), 0);
  ConfigRecord saved = stored();
  EXPECT_EQ(memcmp(&saved, &given, sizeof given), 0);
}

TEST_F(SetupCommands, WeekStartSortAndFormatChoicesAreSaved) {
  // The tilde stands before the letter that picks the choice, so H selects Thursday, stored as 3.
  keys({'H'});  // T~hr
  setup_week_start(data_directory, &config);
  EXPECT_EQ(static_cast<int>(stored().start_of_week), 3);

  keys({'D'});  // ~Date
  setup_sort_order(data_directory, &config, DEFAULT_SYSTEMS_LABEL);
  EXPECT_EQ(static_cast<int>(stored().default_sort_order), 3);

  keys({'I'});  // H~istory
  setup_display_format(data_directory, &config, DEFAULT_SYSTEMS_LABEL);
  EXPECT_EQ(static_cast<int>(stored().default_display_format), 4);
}

TEST_F(SetupCommands, EscapeInSelectMenusSaysSetupCanceled) {
  std::vector<unsigned char> before = read_file_bytes(path("TSK.CFG"));
  std::function<void()> commands[] = {[this] { setup_week_start(data_directory, &config); },
                                     [this] { setup_sort_order(data_directory, &config, DEFAULT_SYSTEMS_LABEL); },
                                     [this] { setup_display_format(data_directory, &config, DEFAULT_SYSTEMS_LABEL); }};
  for (auto &command : commands) {
    // Without this, the message left by the previous command could satisfy the check for the next
    // one.
    message_shots().clear();
    keys({KEY_ESC});
    arm_message_shot();
    command();
    EXPECT_TRUE(last_shot_shows("Setup Canceled"));
  }
  EXPECT_EQ(read_file_bytes(path("TSK.CFG")), before);
}

TEST_F(SetupCommands, SystemsLabelTakesAnUnusedHotLetterInTheFormatMenu) {
  keys({'P'});  // De~pt: D and e are taken, compared with case
  setup_display_format(data_directory, &config, "Dept");
  EXPECT_EQ(static_cast<int>(stored().default_display_format), 1);
}

TEST_F(SetupCommands, FailedSaveIsShownInsteadOfTheConfirmation) {
  // Set after the fixture has saved the defaults, so the first write counted is the command's own
  // save.
  fault_fail_nth_write(1);
  keys({'E'});
  arm_message_shot();
  setup_printer(data_directory, &config);
  EXPECT_TRUE(last_shot_shows("Disk Write Error - Settings Not Saved"));
  EXPECT_FALSE(last_shot_shows("System Configured for EPSON Printer"));
}

}  // namespace
