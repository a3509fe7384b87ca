// Every text a help topic puts in double quotes is one the program shows:
// a menu title or item, a word of a key-help line or of the auxiliary keys
// window, a column heading or label of a printed report, a form label, a
// select-menu item or a message. The texts are collected from the program
// itself: the main menu table, the key-help lines drawn on the memory
// console, the reports run into report files, and the string literals of
// the screens' source (messages, form labels, select menus).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "config/config_files.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "people/screens/people_files.h"
#include "reports/screens/resource_reports.h"
#include "reports/screens/report_destination.h"
#include "reports/screens/task_reports.h"
#include "tasks/screens/task_browser.h"
#include "tasks/task_folder.h"
#include "data_dir_fixture.h"
#include "tasks/task_edits.h"
#include "test_support.h"
#include "ui/form.h"
#include "helpfile/help_index.h"
#include "ui/key_help.h"
#include "ui/message_shots.h"
#include "ui/ui_fixture.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

using Texts = std::set<std::string>;

std::string trim(const std::string &text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void add_text(Texts *texts, const std::string &text) {
  std::string trimmed = trim(text);
  if (!trimmed.empty()) texts->insert(trimmed);
}

std::string without_hotkeys(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
  return text;
}

std::string read_text(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// --- The program's own tables -------------------------------------------------

void collect_main_menu(Texts *texts) {
  for (const MenuEntry *menu = main_menu; menu->column; ++menu) {
    add_text(texts, without_hotkeys(menu->title));
    add_text(texts, menu->description);
    for (const MenuItem *item = menu->items; item->label; ++item) add_text(texts, without_hotkeys(item->label));
  }
}

// One key-help line as drawn: its comma-separated entries, and for an entry
// "<F6> Accept" also "<F6>", "F6" and "Accept".
void collect_key_line(const std::string &row, Texts *texts) {
  static const std::regex keyed(R"re(^<([^>]+)>\s+(.+)$)re");
  std::stringstream entries(row);
  for (std::string entry; std::getline(entries, entry, ',');) {
    entry = trim(entry);
    add_text(texts, entry);
    std::smatch m;
    if (std::regex_match(entry, m, keyed)) {
      add_text(texts, "<" + m[1].str() + ">");
      add_text(texts, m[1].str());
      add_text(texts, m[2].str());
    }
  }
}

const int KEY_HELP_MODES[] = {KEY_HELP_BROWSER,       KEY_HELP_FORM,      KEY_HELP_MENU,
                              KEY_HELP_AUX,           KEY_HELP_MEMO,      KEY_HELP_SIMPLE_FORM,
                              KEY_HELP_CALENDAR,      KEY_HELP_RESOURCES, KEY_HELP_RESOURCE_FORM};

// Every key-help line in each of its variants (mouse or none, F6 or Enter
// accepting), read back from row 25 of the memory console.
void collect_key_help(Texts *texts) {
  int had_mouse = mouse_present, had_f6 = f6_accepts;
  for (int mouse : {0, 1})
    for (int f6 : {0, 1}) {
      mouse_present = mouse;
      f6_accepts = f6;
      for (int mode : KEY_HELP_MODES) {
        set_key_help(mode);
        collect_key_line(console_row_text(25), texts);
      }
    }
  mouse_present = had_mouse;
  f6_accepts = had_f6;
}

// The auxiliary keys window of the task list, shot while it waits for its
// key: lines such as "S  - Select a new Sorting Order".
void collect_aux_window(Texts *texts) {
  message_shots().clear();
  keyboard_queue_key(KEY_ESC);
  show_aux_keys();
  static const std::regex line(R"re(([A-Z][A-Z0-9]?) +- ([A-Za-z](?:[^ ]| (?! ))*))re");
  for (const auto &rows : message_shots())
    for (const std::string &row : rows)
      for (std::sregex_iterator it(row.begin(), row.end(), line), end; it != end; ++it) {
        add_text(texts, (*it)[1].str());
        add_text(texts, (*it)[2].str());
      }
}

// --- Printed reports ------------------------------------------------------------

struct Word {
  size_t first, last;
  std::string text;
};

std::vector<Word> words_of(const std::string &line) {
  std::vector<Word> words;
  for (size_t at = line.find_first_not_of(' '); at != std::string::npos;
       at = line.find_first_not_of(' ', at)) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    words.push_back({at, end - 1, line.substr(at, end - at)});
    at = end;
  }
  return words;
}

// A rule under headings: of "-" in a report file, of the line character
// (CP437 C4h) on the screen.
bool is_rule(const std::string &line) {
  std::string dashes = line;
  std::replace(dashes.begin(), dashes.end(), '\xC4', '-');
  return dashes.find("---") != std::string::npos && dashes.find_first_not_of(" -") == std::string::npos;
}

// A heading of two lines above a rule: each word of the upper line joined
// with the word below it ("Date" over "Entered" is "Date Entered", "Dead-"
// over "line" is "Dead-line"); each word and each run of words alone.
void collect_stacked_headings(const std::string &upper, const std::string &lower, Texts *texts) {
  std::vector<Word> top = words_of(upper), bottom = words_of(lower);
  for (const std::vector<Word> *line : {&top, &bottom})
    for (const Word &word : *line) add_text(texts, word.text);
  for (const Word &above : top)
    for (const Word &below : bottom)
      if (above.first <= below.last && below.first <= above.last)
        add_text(texts, above.text + (above.text.back() == '-' ? "" : " ") + below.text);
}

void collect_literal(const std::string &literal, Texts *texts);

// What a report file prints: its stacked headings, its labels ("Start Date
// :"), and each line's pieces as for a literal.
void collect_report(const std::string &text, Texts *texts) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\f' || c == '\r'; }), line.end());
    lines.push_back(line);
  }
  static const std::regex label(R"re(([A-Z][A-Za-z.'-]*(?: [A-Za-z.'-]+)*) *:)re");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (i >= 2 && is_rule(line)) collect_stacked_headings(lines[i - 2], lines[i - 1], texts);
    Texts pieces;
    collect_literal(line, &pieces);
    // A piece's leading words too: "Allocation Report For" of the line
    // that goes on with the person's name.
    for (const std::string &piece : pieces)
      for (size_t blank = piece.find(' '); blank != std::string::npos; blank = piece.find(' ', blank + 1))
        add_text(texts, piece.substr(0, blank));
    texts->insert(pieces.begin(), pieces.end());
    for (std::sregex_iterator it(line.begin(), line.end(), label), end; it != end; ++it)
      add_text(texts, (*it)[1].str());
  }
}

int no_weekends() { return 0; }

// The memory console with a data directory holding a folder with two tasks
// of one person (one on a weekend, when the person has no time), for running
// every report of the Reports menu into a report file.
class HelpQuotes : public DataDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    reports.directory = data_directory;
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
    set_enter_mode(1);
    start_message_shots();
    load_configuration(data_directory, &config);
    ASSERT_EQ(calendar_open(&calendar, data_directory, clock_today().year, no_weekends), CALENDAR_OPENED);
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
    people = PeopleFiles{data_directory, &calendar, &resources, clock_today()};
    task_folder_init(&folder);
    ASSERT_EQ(task_folder_create(dir.c_str(), "WORK", "AAA"), 0);
    ASSERT_EQ(task_folder_open(&folder, dir.c_str(), "WORK"), 0);
    ASSERT_NO_FATAL_FAILURE(add_person("ANN"));
    ASSERT_NO_FATAL_FAILURE(add_task(1, "030626", "030926"));
    ASSERT_NO_FATAL_FAILURE(add_task(2, "030726", "030826"));
  }
  void TearDown() override {
    task_folder_close(&folder);
    calendar_close(&calendar);
    resource_close(&resources);
    stop_message_shots();
    stop_memory_screen();
    DataDirTest::TearDown();
  }
  // The task list's column headings in each of its five formats, chosen
  // with Ctrl+F and the format's letter, shot while the list waits for the
  // next key: the two rows above the rule.
  void collect_task_list(Texts *texts) {
    message_shots().clear();
    for (int format : {'S', 'E', 'H', 'I', 'D'}) {
      keyboard_queue_key(6);  // Ctrl+F
      keyboard_queue_key(format);
    }
    keyboard_queue_key(KEY_ESC);
    run_task_browser(&folder, data_directory, today, DEFAULT_SYSTEMS_LABEL, &config, &report_settings);
    for (auto rows : message_shots()) {
      for (std::string &row : rows) std::replace(row.begin(), row.end(), '\0', ' ');  // cells never written
      for (size_t row = 2; row < rows.size(); ++row)
        if (is_rule(rows[row])) collect_stacked_headings(rows[row - 2], rows[row - 1], texts);
    }
  }
  // Each report's texts under the help topic that describes it.
  void collect_reports(std::map<std::string, Texts> *reports) {
    run_task_report(report_critical_dates, "CRIT", &(*reports)["RPT_BRIEF1"]);
    run_task_report(report_hours_worked, "HOURS", &(*reports)["RPT_BRIEF2"]);
    run_task_report(report_brief, "BRIEF", &(*reports)["RPT_BRIEF3"]);
    run_task_report(report_abbreviated, "ABB", &(*reports)["RPT_ABB"]);
    run_task_report(report_full_page, "FULL", &(*reports)["RPT_FULLPAGE"]);
    run_people_report(timeslips_report, "SLIPS", &(*reports)["RPT_TIMESLIPS"]);
    run_people_report(allocation_report, "ALLOC", &(*reports)["RPT_ALLOCATION"]);
  }

 private:
  TaskFolder folder;
  CalendarFile calendar;
  ResourceDatabase resources;
  PeopleFiles people{};
  const char *today = "030526";
  ReportSettings report_settings{0, 1, '-'};
  ReportContext reports{&report_settings, &config, nullptr};  // in the data directory once it is made

  void add_person(const char *name) {
    int record = record_file_allocate(resources.file);
    ASSERT_GT(record, 0);
    ResourceRecord person;
    init_resource_head(&person);
    SET_TEXT(person.name, name);
    SET_TEXT(person.department, "OPS");
    person.serial = record;
    person.calendar_head = static_cast<int16_t>(calendar_new_chain(&calendar, clock_today().year));
    ASSERT_GE(record_file_write(resources.file, static_cast<uint16_t>(record), &person, RECORD_IN_USE), 0);
    ASSERT_EQ(resource_insert(&resources, record, &person), 0);
  }
  void add_task(uint32_t number, const char *start, const char *deadline) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = 0;
    SET_TEXT(task.recorded_by, "ANN");
    SET_TEXT(task.assigned_to, "ANN");
    SET_TEXT(task.project_id, "P1");
    SET_TEXT(task.priority, "1");
    SET_TEXT(task.date_reported, "030126");
    SET_TEXT(task.start_date, start);
    SET_TEXT(task.deadline, deadline);
    SET_TEXT(task.hours_budgeted, "   8.00");
    SET_TEXT(task.hours_worked, "   1.50");
    SET_TEXT(task.description, "Mend the copier");
    task.task_number = number;
    ASSERT_GT(task_add(&folder, dir.c_str(), &task), 0);
  }
  // The output form gets the file name and F6; then the task reports' order
  // and selection menus their letters, the people reports' "Report On" A.
  void queue_file_name(const char *name) {
    for (const char *c = name; *c; ++c) keyboard_queue_key(*c);
    keyboard_queue_key(KEY_F6);
  }
  void collect_file(const char *name, Texts *collected) {
    std::vector<unsigned char> bytes = read_file_bytes(path(std::string(name) + ".PRT"));
    ASSERT_FALSE(bytes.empty()) << name << ".PRT was not written";
    collect_report(std::string(bytes.begin(), bytes.end()), collected);
  }
  void run_task_report(void (*report)(TaskFolder *, const char *, const ReportContext *), const char *name,
                       Texts *collected) {
    queue_file_name(name);
    keyboard_queue_key('T');
    keyboard_queue_key('A');
    arm_message_shot();
    report(&folder, today, &reports);
    collect_file(name, collected);
  }
  void run_people_report(void (*report)(TaskFolder *, const char *, const PeopleFiles *, const ReportContext *),
                         const char *name, Texts *collected) {
    queue_file_name(name);
    keyboard_queue_key('A');
    arm_message_shot();
    report(&folder, today, &people, &reports);
    collect_file(name, collected);
  }
};

// --- String literals of the screens ------------------------------------------

// A label without the colon and blanks that end it.
void add_label(Texts *texts, std::string label) {
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  add_text(texts, label);
}

// A literal's shown parts: the pieces between printf conversions, between
// the help identifiers of a select-menu string ("~All ^tthelp1|~Late ..."),
// between the marks of "<< Report Canceled >>" and between columns two
// blanks apart; and a form field's label before its "[".
void collect_literal(const std::string &literal, Texts *texts) {
  static const std::regex separators(
      R"re(%[-+ 0#]*[0-9*]*(?:\.[0-9*]+)?l{0,2}[a-zA-Z]|\^[A-Za-z_0-9]*\|?|\||\\n|<<?|>>?|\.\.\.|  +)re");
  std::string text = without_hotkeys(literal);
  add_text(texts, text);
  size_t field = text.find('[');
  if (field != std::string::npos) add_label(texts, text.substr(0, field));
  for (std::sregex_token_iterator it(text.begin(), text.end(), separators, -1), end; it != end; ++it) {
    add_text(texts, it->str());
    add_label(texts, it->str());
  }
}

// The programs whose screens the help describes; the other programs
// (setup, worklark-check, the open formats) have their own documentation.
const char *const SOURCE_FOLDERS[] = {"app", "config", "helpfile", "linemode", "people", "reports", "store", "tasks", "ui"};

// The line up to a "//" comment (a quote in a comment is no screen text).
std::string without_comment(const std::string &line) {
  bool in_literal = false;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    char c = line[i];
    if (in_literal) {
      if (c == '\\') ++i;
      else if (c == '"') in_literal = false;
    } else if (c == '"') {
      in_literal = true;
    } else if (c == '\'') {  // a character literal such as '"' or '\''
      i = line.find('\'', i + (line[i + 1] == '\\' ? 3 : 2));
      if (i == std::string::npos) break;
    } else if (c == '/' && line[i + 1] == '/') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Every literal into `texts`; those of the lines that show a message (or
// define a message constant, or hand a message to start_people_run, which
// shows it) into `messages` as well.
void collect_source_literals(Texts *texts, Texts *messages) {
  static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  static const std::regex message_line(
      R"re(\b(?:show_alert|show_alert_f|show_notice|flash_message|open_message|ask_yes_no|alert|start_people_run)\s*\(|const char [A-Z_0-9]+\[\] =)re");
  for (const char *folder : SOURCE_FOLDERS)
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(std::string(WORKLARK_SOURCE_DIR) + "/src/" + folder)) {
      if (entry.path().extension() != ".cpp") continue;
      std::stringstream source(read_text(entry.path()));
      for (std::string line; std::getline(source, line);) {
        line = without_comment(line);
        bool message = std::regex_search(line, message_line);
        for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
          collect_literal((*it)[1].str(), texts);
          if (message) collect_literal((*it)[1].str(), messages);
        }
      }
    }
}

// --- The help topics -----------------------------------------------------------

// The quoted texts of a topic, with the links taken out (their text is a
// topic's title, not the screen's) and line breaks read as blanks.
std::vector<std::string> quoted_texts(const std::string &topic, bool *balanced) {
  static const std::regex link(R"re(~[A-Za-z_0-9]+(?:"[^"]*")?~)re");
  std::string text = std::regex_replace(topic, link, "");
  std::replace(text.begin(), text.end(), '\n', ' ');
  text = std::regex_replace(text, std::regex(" +"), " ");
  *balanced = std::count(text.begin(), text.end(), '"') % 2 == 0;
  std::vector<std::string> quotes;
  static const std::regex quoted(R"re("([^"]*)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) quotes.push_back((*it)[1].str());
  return quotes;
}

// The texts the program shows: `shown` all of them; `reports` what each
// report prints, under its topic's name; `general` the menus and messages,
// which a report's topic may quote besides its report's own texts.
class HelpQuotesTest : public HelpQuotes {
 protected:
  Texts shown, general;
  std::map<std::string, Texts> reports;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HelpQuotes::SetUp());
    collect_main_menu(&general);
    collect_key_help(&shown);
    collect_aux_window(&shown);
    collect_task_list(&shown);
    collect_source_literals(&shown, &general);
    ASSERT_NO_FATAL_FAILURE(collect_reports(&reports));
    shown.insert(general.begin(), general.end());
    for (const auto &[topic, texts] : reports) shown.insert(texts.begin(), texts.end());
  }
  // Whether `topic` may quote `text`: a report's topic names only what that
  // report prints (or a menu item or message), every other topic anything
  // the program shows.
  bool may_quote(const std::vector<std::string> &names, const std::string &text) {
    for (const std::string &name : names) {
      auto report = reports.find(name);
      if (report != reports.end()) return report->second.count(text) || general.count(text);
    }
    return shown.count(text) != 0;
  }
};

TEST_F(HelpQuotesTest, EveryQuotedTextOfEveryTopicIsShownByTheProgram) {
  // Each kind of source gave its texts: without them the check below would
  // prove nothing for that kind.
  const char *const samples[] = {
      "Co. Calendar",                                     // main menu item
      "Mdfy", "Ctrl K", "+Year",                          // key-help words and keys
      "Clone the Highlighted Task",                       // auxiliary keys window
      "Date Reported", "Recorded by", "Start Date",       // task list headings
      "Recorded By", "Name of Output File (Without Ext)",  // form labels
      "Tagged Resources", "No Matches Exist",             // select-menu item, message
  };
  for (const char *sample : samples) EXPECT_TRUE(shown.count(sample)) << "not collected: " << sample;
  const Texts &critical = reports["RPT_BRIEF1"];
  for (const char *heading : {"Dead-line", "Date Complt'd", "Pri-ority", "Date Entered", "Task Number"})
    EXPECT_TRUE(critical.count(heading)) << "not collected: " << heading;
  EXPECT_FALSE(critical.count("Start Date")) << "the Critical Dates report prints no start date";
  EXPECT_TRUE(reports["RPT_ABB"].count("Start Date"));
  EXPECT_TRUE(reports["RPT_TIMESLIPS"].count("Employee Signature"));
  EXPECT_TRUE(reports["RPT_ALLOCATION"].count("Task Exists With No Time Available"));

  HelpFile help;
  std::string file = std::string(WORKLARK_BIN_DIR) + "/" + HELP_FILE_NAME;
  help.stream = fopen(file.c_str(), "rb");
  ASSERT_NE(help.stream, nullptr) << file;
  ASSERT_EQ(read_help_index(&help), 1);
  std::map<uint32_t, std::vector<std::string>> topics;  // a topic's names by its offset
  for (const HelpIndexEntry &entry : help.index) topics[entry.offset].push_back(entry.name);
  static char text[HELP_TEXT_SIZE];
  for (const auto &[offset, names] : topics) {
    ASSERT_EQ(read_help_topic(&help, static_cast<long>(offset), text), LZW_OK) << names[0];
    bool balanced = true;
    for (const std::string &quote : quoted_texts(text, &balanced))
      EXPECT_TRUE(may_quote(names, quote)) << "topic " << names[0] << " quotes \"" << quote
                                           << "\", which its screen does not show";
    EXPECT_TRUE(balanced) << "topic " << names[0] << " has an unmatched double quote";
  }
  fclose(help.stream);
}

}  // namespace
