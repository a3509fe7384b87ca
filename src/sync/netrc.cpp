// The netrc reader. The file is a stream of blank-separated tokens; a
// "macdef" body runs to the next empty line and is skipped.
#include "sync/netrc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// With HOME unset the result is "/.netrc"; netrc_lookup treats a path where nothing exists as
// having no entry.
std::string netrc_path(const std::string &named) {
  if (!named.empty()) return named;
  const char *home = getenv("HOME");
  return std::string(home ? home : "") + "/.netrc";
}

// The tokens of the file, with macro bodies left out.
static std::vector<std::string> netrc_tokens(std::istream &in) {
  std::vector<std::string> tokens;
  std::string line;
  bool in_macro = false;
  while (std::getline(in, line)) {
    // In a file with CRLF line ends, a '\r' left on an empty line would count as text below, and a
    // macro body would never end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_macro) {
      if (line.find_first_not_of(" \t") == std::string::npos) in_macro = false;
      continue;
    }
    std::istringstream words(line);
    std::string word;
    bool first = true;
    while (words >> word) {
      // Only a line's first word can open a comment, so a password starting with '#' later on the
      // line is kept.
      if (first && word[0] == '#') break;  // a comment line
      first = false;
      tokens.push_back(word);
      // The rest of this line, the macro's name, still becomes a token; skipping starts with the
      // next line.
      if (word == "macdef") in_macro = true;
    }
  }
  return tokens;
}

bool netrc_lookup(const std::string &path, const std::string &host, Credentials *found, std::string *error) {
  *found = Credentials();
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return true;
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the credentials file " + path;
    return false;
  }
  std::vector<std::string> tokens = netrc_tokens(in);
  Credentials current, fallback;
  bool matching = false, in_default = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string &key = tokens[i];
    bool has_value = i + 1 < tokens.size();
    if (key == "machine" && has_value) {
      // The first entry for the host wins: the next "machine" or "default" ends the search.
      if (matching) break;
      matching = tokens[++i] == host;
      in_default = false;
      if (matching) current.found = true;
    } else if (key == "default") {
      if (matching) break;
      // The scan goes on, since a later entry naming the host takes precedence over the default.
      in_default = true;
      fallback.found = true;
    } else if ((key == "login" || key == "password" || key == "account") && has_value) {
      // Stepping over the value keeps a password spelled "machine" from being read as a keyword.
      // "account" values are consumed for the same reason, then dropped.
      const std::string &value = tokens[++i];
      Credentials *into = matching ? &current : in_default ? &fallback : nullptr;
      if (!into) continue;
      if (key == "login") into->login = value;
      if (key == "password") into->password = value;
    } else if (key == "macdef" && has_value) {
      ++i;
    }
  }
  *found = current.found ? current : fallback;
  return true;
}
