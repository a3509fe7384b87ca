// The help compiler: reads the topic sources of help/ and writes the help
// file (index, then each topic LZW-compressed). Its checks make a topic that
// the viewer could not show a build error: an unknown link, a line too wide
// for the help window, too many pages, a duplicate or malformed name.
//
// Source format: a line "@topic NAME [NAME ...]" starts a topic (the extra
// names are further index entries for the same text); the lines that follow
// are its text, up to the next "@topic". Lines starting with "@#" are
// comments. Trailing blanks and trailing empty lines are dropped.
#pragma once
#include <string>
#include <vector>

#include "helpfile/help_index.h"

constexpr int HELP_SOURCE_LINE_WIDTH = 66;  // columns of the help window's text area

// Appends the topics of one source file; problems go to `errors` as
// "file:line: message".
void parse_help_source(const std::string &file_name, const std::string &content,
                       std::vector<HelpSourceTopic> *topics, std::vector<std::string> *errors);
// Checks the topics as a whole: names, links, widths, sizes, the topics the
// program needs ("_DEFAULT" and "WORKLARK").
void check_help_topics(const std::vector<HelpSourceTopic> &topics, std::vector<std::string> *errors);
