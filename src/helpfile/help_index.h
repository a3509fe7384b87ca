// The help file: an index of 24-byte entries (a topic name of at most 19
// upper-case characters, zero-terminated in 20 bytes, and the 32-bit
// little-endian offset of its compressed text), ended by an entry whose
// first byte is 0, followed by the compressed topics.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "helpfile/help_lzw.h"
#include "helpfile/help_text.h"

constexpr const char *HELP_FILE_NAME = "WORKLARK.HLP";
constexpr int HELP_INDEX_ENTRY_SIZE = 24;
constexpr int HELP_NAME_SIZE = 20;
constexpr long HELP_NOT_FOUND = -1;

#pragma pack(push, 1)
struct HelpIndexEntry {
  char name[HELP_NAME_SIZE];
  uint32_t offset;  // little-endian in the file
};
#pragma pack(pop)
static_assert(sizeof(HelpIndexEntry) == HELP_INDEX_ENTRY_SIZE);

// An open help file: the stream and its index, latest entry first, so that
// of two entries with one name the later in the file is found.
struct HelpFile {
  FILE *stream = nullptr;
  std::vector<HelpIndexEntry> index;
};

// Reads the index from the start of the stream into help->index. 1, or 0
// when the file ends inside an entry or before the end entry (the index is
// then empty).
int read_help_index(HelpFile *help);
// The offset of a topic, or HELP_NOT_FOUND. The name is compared in upper
// case; names of 20 or more characters match nothing.
long help_lookup_in(const HelpFile *help, const char *name);
// Decodes the topic at `offset` into `text` (HELP_TEXT_SIZE bytes).
LzwResult read_help_topic(const HelpFile *help, long offset, char *text);
// Opens the help file for reading: along PATH, then in fallback_directory,
// then beside the running program and in ../share/worklark next to it.
// Stream or null.
FILE *open_help_file(const char *fallback_directory, const char *file_name);

// A topic as the help compiler writes it.
struct HelpSourceTopic {
  std::vector<std::string> names;  // upper case
  std::string text;                // lines ended by line feeds, no terminating zero
  std::string where;               // "file:line" of its "@topic"
};

// The whole help file, for the help compiler. Each text is stored with its
// terminating zero.
std::vector<uint8_t> build_help_file(const std::vector<HelpSourceTopic> &topics);
