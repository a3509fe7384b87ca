// help_compiler OUTPUT SOURCE...: builds the help file from the topic
// sources, or lists what is wrong with them and fails.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "help_compiler.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: help_compiler OUTPUT SOURCE...\n");
    return 2;
  }
  std::vector<HelpSourceTopic> topics;
  std::vector<std::string> errors;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      // An unreadable source does not end the run: the others are still parsed and their problems
      // listed too.
      errors.push_back(std::string(argv[i]) + ": cannot be read");
      continue;
    }
    std::ostringstream content;
    content << in.rdbuf();
    parse_help_source(argv[i], content.str(), &topics, &errors);
  }
  check_help_topics(topics, &errors);
  for (const std::string &error : errors) fprintf(stderr, "%s\n", error.c_str());
  // Leaves before anything is written, so a failed check keeps the existing help file as it was.
  if (!errors.empty()) return 1;
  std::vector<uint8_t> bytes = build_help_file(topics);
  // The bytes go to OUTPUT.new first, and the rename puts them in place only once they are
  // complete.
  std::string scratch = std::string(argv[1]) + ".new";
  FILE *out = fopen(scratch.c_str(), "wb");
  if (!out) {
    fprintf(stderr, "%s: cannot be written\n", scratch.c_str());
    return 1;
  }
  bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it can also report a
  // failure of buffered data. Either failure skips the rename.
  if (fclose(out) != 0 || !written || rename(scratch.c_str(), argv[1]) != 0) {
    fprintf(stderr, "%s: cannot be written\n", argv[1]);
    remove(scratch.c_str());
    return 1;
  }
  return 0;
}
