// Reading the help file's index, finding a topic and decoding it.
#include "helpfile/help_index.h"

#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "store/file_names.h"

int read_help_index(HelpFile *help) {
  // The old entries go first, so even a failed seek leaves an empty index.
  help->index.clear();
  if (!help->stream || fseek(help->stream, 0, SEEK_SET) != 0) return 0;
  for (;;) {
    unsigned char raw[HELP_INDEX_ENTRY_SIZE];
    if (fread(raw, 1, sizeof raw, help->stream) != sizeof raw) {
      help->index.clear();
      return 0;
    }
    // The end entry is tested only after a full 24-byte read, so the file must hold all of it, not
    // just its zero byte.
    if (raw[0] == 0) return 1;
    HelpIndexEntry entry;
    memcpy(entry.name, raw, HELP_NAME_SIZE);
    entry.name[HELP_NAME_SIZE - 1] = 0;  // a damaged name still ends inside its field
    // Built byte by byte, the value does not depend on the machine's byte order: 48, 1, 0, 0 gives
    // 48 + 256 = 304.
    entry.offset = (uint32_t)raw[20] | (uint32_t)raw[21] << 8 | (uint32_t)raw[22] << 16 |
                   (uint32_t)raw[23] << 24;
    help->index.insert(help->index.begin(), entry);
  }
}

long help_lookup_in(const HelpFile *help, const char *name) {
  if (!help || !name) return HELP_NOT_FOUND;
  size_t length = strlen(name);
  // A name of 19 characters and its zero just fill `upper`; a longer one would overrun it in the
  // copy below.
  if (length >= (size_t)HELP_NAME_SIZE) return HELP_NOT_FOUND;
  char upper[HELP_NAME_SIZE];
  memcpy(upper, name, length + 1);
  // Only the sought name is raised. Stored names are compared as they are, so one holding
  // lower-case letters is never found.
  upper_ascii(upper);
  for (const HelpIndexEntry &entry : help->index)
    if (strcmp(entry.name, upper) == 0) return (long)entry.offset;
  return HELP_NOT_FOUND;
}

namespace {

int stream_next_byte(void *context) {
  int c = fgetc(static_cast<FILE *>(context));
  return c == EOF ? -1 : c;
}

FILE *open_in(const std::string &directory, const char *file_name) {
  // With an empty directory the path would begin with "/" and name a file in the root.
  if (directory.empty()) return nullptr;
  std::string path = directory + "/" + file_name;
  return fopen(path.c_str(), "rb");
}

}  // namespace

LzwResult read_help_topic(const HelpFile *help, long offset, char *text) {
  // On this path the decoder, which otherwise clears the buffer, is not reached, so the text is
  // emptied here.
  if (!help->stream || offset < 0 || fseek(help->stream, offset, SEEK_SET) != 0) {
    memset(text, 0, HELP_TEXT_SIZE);
    return LZW_DAMAGED;
  }
  return lzw_decode(LzwSource{stream_next_byte, help->stream}, text, HELP_TEXT_SIZE);
}

FILE *open_help_file(const char *fallback_directory, const char *file_name) {
  FILE *stream = open_on_path(fallback_directory, file_name, process_environment());
  if (stream) return stream;
  std::string beside = executable_directory();
  if ((stream = open_in(beside, file_name))) return stream;
  if (beside.empty()) return nullptr;
  return open_in(beside + "/../share/worklark", file_name);
}

std::vector<uint8_t> build_help_file(const std::vector<HelpSourceTopic> &topics) {
  // One entry more than there are names: it stays zero and ends the index.
  size_t entries = 1;
  for (const HelpSourceTopic &topic : topics) entries += topic.names.size();
  std::vector<uint8_t> index(entries * HELP_INDEX_ENTRY_SIZE, 0);
  std::vector<uint8_t> body;
  size_t entry = 0;
  for (const HelpSourceTopic &topic : topics) {
    // Offsets count from the start of the file, so the index must have its full size before the
    // first topic is placed. Two topics of one name each need 3 entries, 72 bytes: the first text
    // is at 72 and, if it packs into 6 bytes, the second at 78.
    uint32_t offset = (uint32_t)(index.size() + body.size());
    std::vector<uint8_t> code = lzw_encode(topic.text + std::string(1, '\0'));
    body.insert(body.end(), code.begin(), code.end());
    for (const std::string &name : topic.names) {
      uint8_t *e = &index[entry++ * HELP_INDEX_ENTRY_SIZE];
      // At most 19 bytes are copied into the zeroed field, so a cut name keeps its terminating
      // zero.
      memcpy(e, name.c_str(), name.size() < (size_t)HELP_NAME_SIZE ? name.size() : HELP_NAME_SIZE - 1);
      for (int b = 0; b < 4; ++b) e[20 + b] = (uint8_t)(offset >> (8 * b));
    }
  }
  index.insert(index.end(), body.begin(), body.end());
  return index;
}
