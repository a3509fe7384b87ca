/*
 * Turns topic source text into HelpSourceTopic records and then checks the set as a whole. Parsing
 * goes line by line, appends to the caller's vectors and reports a problem without stopping, so
 * one run can list several. Names and link targets are both brought to upper case, which makes
 * links match regardless of case. The checks need the topics of every source file, because a link
 * may lead to a topic in another one.
 */
#include "help_compiler.h"

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "helpfile/help_index.h"
#include "helpfile/help_text.h"

namespace {

constexpr int MAX_RAW_LINE = 78;  // and its line feed: 79

std::string trim_right(const std::string &s) {
  // Dropping '\r' as well lets sources with CRLF line ends parse like those with LF.
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\r')) --end;
  return s.substr(0, end);
}

std::string upper(const std::string &s) {
  std::string out = s;
  for (char &c : out) c = (char)toupper((unsigned char)c);
  return out;
}

bool valid_name(const std::string &name) {
  if (name.empty() || name.size() >= (size_t)HELP_NAME_SIZE) return false;
  for (char c : name)
    if (!isalnum((unsigned char)c) && c != '_') return false;
  return true;
}

void finish_topic(HelpSourceTopic *topic) {
  // Cuts a run of line feeds at the end down to one: "a\n\n\n" becomes "a\n". A topic of blank
  // lines alone ends as "\n" and is then emptied.
  while (topic->text.size() >= 2 && topic->text.compare(topic->text.size() - 2, 2, "\n\n") == 0)
    topic->text.pop_back();
  if (topic->text == "\n") topic->text.clear();
}

// Width of a line as the viewer shows it, and its link targets.
int shown_width(const std::string &line, std::vector<std::string> *targets) {
  const char *p = line.c_str(), *end = p + line.size();
  HelpPiece piece;
  int width = 0;
  // Link markup is not counted, only the length of each piece, so a line may be longer in the
  // source than on the screen.
  while ((p = next_help_piece(p, end, &piece))) {
    width += piece.length;
    if (piece.is_link) targets->push_back(upper(piece.topic));
  }
  return width;
}

}  // namespace

void parse_help_source(const std::string &file_name, const std::string &content,
                       std::vector<HelpSourceTopic> *topics, std::vector<std::string> *errors) {
  std::istringstream in(content);
  std::string raw;
  int number = 0;
  HelpSourceTopic *topic = nullptr;
  while (std::getline(in, raw)) {
    ++number;
    std::string where = file_name + ":" + std::to_string(number);
    std::string line = trim_right(raw);
    if (line.rfind("@#", 0) == 0) continue;
    if (line.rfind("@topic", 0) == 0) {
      // The previous topic must be finished before push_back, which may move the vector's elements
      // and leave this pointer dangling.
      if (topic) finish_topic(topic);
      topics->push_back(HelpSourceTopic{});
      topic = &topics->back();
      topic->where = where;
      std::istringstream words(line.substr(6));
      std::string name;
      while (words >> name) {
        if (!valid_name(name)) errors->push_back(where + ": bad topic name \"" + name + "\"");
        // A bad name is kept too, so links to it are not also reported as unknown.
        topic->names.push_back(upper(name));
      }
      if (topic->names.empty()) errors->push_back(where + ": a topic needs a name");
      continue;
    }
    if (!topic) {
      if (!line.empty()) errors->push_back(where + ": text before the first @topic");
      continue;
    }
    for (unsigned char c : line)
      if (c < 32 || c > 126) {
        errors->push_back(where + ": only printable ASCII characters are allowed");
        break;
      }
    // This limits the source line with its markup; the shown width is checked in
    // check_help_topics.
    if ((int)line.size() > MAX_RAW_LINE) errors->push_back(where + ": line longer than 78 characters");
    topic->text += line + "\n";
  }
  if (topic) finish_topic(topic);
}

void check_help_topics(const std::vector<HelpSourceTopic> &topics, std::vector<std::string> *errors) {
  // Filled completely before any link is looked up, so that links to later topics work.
  std::set<std::string> names;
  for (const HelpSourceTopic &topic : topics)
    for (const std::string &name : topic.names)
      if (!names.insert(name).second) errors->push_back(topic.where + ": topic " + name + " is defined twice");
  for (const char *needed : {"_DEFAULT", "WORKLARK"})
    if (!names.count(needed)) errors->push_back(std::string("the topic ") + needed + " is missing");
  for (const HelpSourceTopic &topic : topics) {
    int lines = help_line_count(topic.text.c_str());
    if (help_page_count(lines) > HELP_MAX_PAGES)
      errors->push_back(topic.where + ": more than 144 lines");
    if (topic.text.size() + 1 > (size_t)HELP_TEXT_SIZE)
      errors->push_back(topic.where + ": text longer than 9999 bytes");
    std::istringstream in(topic.text);
    std::string line;
    // Here n counts lines of the stored text, from 1 after the "@topic" line and without "@#"
    // lines, so it is not the line number in the source file.
    for (int n = 1; std::getline(in, line); ++n) {
      std::vector<std::string> targets;
      if (shown_width(line, &targets) > HELP_SOURCE_LINE_WIDTH)
        errors->push_back(topic.where + ": text line " + std::to_string(n) + " is wider than 66 columns: " + line);
      for (const std::string &target : targets)
        if (!names.count(target))
          errors->push_back(topic.where + ": text line " + std::to_string(n) + " links to unknown topic \"" +
                            target + "\"");
    }
  }
}
