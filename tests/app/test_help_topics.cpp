// Every help identifier the program uses has a topic of its own in the
// built help file: the items of the main menu table, and the identifiers
// found in the source of the screens (select-menu strings, form fields,
// pick lists, screens that set current_help_id), besides those of the
// screens the program is known to have. Every topic decodes and fits;
// Getting started is linked from the index and from the program's topic.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/main_menu.h"
#include "helpfile/help_index.h"

namespace {

std::string read_text(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Identifiers in the source text of one file.
void scan_source(const std::string &text, const std::string &file, std::map<std::string, std::string> *found) {
  static const std::regex patterns[] = {
      std::regex(R"re(\^([A-Za-z_][A-Za-z_0-9]*)(?=[|"]))re"),                  // select menu items
      std::regex(R"re(current_help_id\s*=\s*"([^"]+)")re"),                     // screens
      std::regex(R"re(HelpScope\s+\w+\s*\(\s*"([^"]+)"\s*\))re"),             // screens' help scopes
      std::regex(R"re(help_id\s*=\s*"([^"]+)")re"),
      // A form field's text ending in its mask, then its help identifier.
      std::regex(R"re("[^"\n]*\[[^"\n\]]*[_^#~][^"\n\]]*\]"\s*,\s*"([A-Za-z_][A-Za-z_0-9]*)")re"),
      std::regex(R"re(pick_(?:file|list)\s*\([^;]*"([^"]+)"\s*\)\s*;)re"),     // last argument of a pick list
  };
  for (const std::regex &pattern : patterns)
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
      if (!(*it)[1].str().empty()) found->emplace((*it)[1].str(), file);
}

// The screens' identifiers, for the screens that are built apart from
// this source tree's menus (forms, lists and select menus of every part).
const char *const KNOWN_IDS[] = {
    "TSKSCR", "RESSCR", "TEXTEDIT", "CAL_HELP", "GENPICK", "PICK_SELECT", "PICK_DELETE", "PICK_XFER",
    "PICK_IMPORT", "thelp1", "thelp2", "thelp3", "thelp5", "thelp6", "thelp7", "thelp7a", "thelp7b",
    "thelp7c", "thelp8", "thelp9", "thelp10", "qhelp1", "qhelp2", "shelp1", "tthelp1", "fhelp1", "export1",
    "redirect1", "chelp1", "chelp2", "reshelp1", "mhelp1", "mx", "CONFIG_PROPR", "CONFIG_EPSON",
    "CONFIG_NONE", "MAIN_CONFIG", "_DEFAULT", "WORKLARK",
};

class HelpTopics : public ::testing::Test {
 protected:
  HelpFile help;
  void SetUp() override {
    std::string path = std::string(WORKLARK_BIN_DIR) + "/" + HELP_FILE_NAME;
    help.stream = fopen(path.c_str(), "rb");
    ASSERT_NE(help.stream, nullptr) << path;
    ASSERT_EQ(read_help_index(&help), 1);
  }
  void TearDown() override {
    if (help.stream) fclose(help.stream);
  }
  void expect_topic(const std::string &id, const std::string &where) {
    EXPECT_NE(help_lookup_in(&help, id.c_str()), HELP_NOT_FOUND) << "no help topic for " << id << " (" << where << ")";
  }
};

TEST_F(HelpTopics, EveryMenuItemHasATopic) {
  int items = 0;
  for (const MenuEntry *menu = main_menu; menu->column; ++menu)
    for (const MenuItem *item = menu->items; item->label; ++item, ++items)
      if (item->help_id) expect_topic(item->help_id, menu->title);
  EXPECT_GT(items, 25);
}

TEST_F(HelpTopics, EveryIdentifierInTheSourceHasATopic) {
  std::map<std::string, std::string> found;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(std::string(WORKLARK_SOURCE_DIR) + "/src")) {
    std::string extension = entry.path().extension().string();
    if (extension == ".cpp" || extension == ".h") scan_source(read_text(entry.path()), entry.path().string(), &found);
  }
  EXPECT_TRUE(found.count("TEXTEDIT")) << "the scan no longer finds the memo editor's identifier";
  for (const auto &[id, file] : found) expect_topic(id, file);
  for (const char *id : KNOWN_IDS) expect_topic(id, "screens");
}

// A new user finds the first steps from the index of topics and from the
// program's own topic (Info / Product Information, F1 on the Info menu).
TEST_F(HelpTopics, GettingStartedIsLinkedFromTheIndexAndTheProgramsTopic) {
  static char text[HELP_TEXT_SIZE];
  for (const char *from : {"_DEFAULT", "WORKLARK", "MAIN_INFO"}) {
    long offset = help_lookup_in(&help, from);
    ASSERT_NE(offset, HELP_NOT_FOUND) << from;
    ASSERT_EQ(read_help_topic(&help, offset, text), LZW_OK) << from;
    EXPECT_NE(strstr(text, "~GETTING_STARTED\""), nullptr) << from << " does not link Getting started";
  }
  expect_topic("GETTING_STARTED", "the first steps");
  expect_topic("YEAR_END", "the calendar year");
}

TEST_F(HelpTopics, EveryTopicDecodesAndFitsNinePages) {
  ASSERT_GT(help.index.size(), 60u);
  static char text[HELP_TEXT_SIZE];
  for (const HelpIndexEntry &entry : help.index) {
    ASSERT_EQ(read_help_topic(&help, (long)entry.offset, text), LZW_OK) << entry.name;
    EXPECT_LE(help_page_count(help_line_count(text)), HELP_MAX_PAGES) << entry.name;
    EXPECT_GT(strlen(text), 40u) << entry.name << " says next to nothing";
  }
}

}  // namespace
