// Helpers shared by the fuzz targets: a fresh data directory for each input,
// file bytes, and a check that stops the run with a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A property of the code under test that must hold for every input; a
// failure aborts, so the driver (or libFuzzer) reports the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);       \
      abort();                                                                              \
    }                                                                                       \
  } while (0)

// Makes a fresh empty directory under /tmp, the run's data directory, which
// the target hands to every call. Aborts when it cannot (the run would prove
// nothing).
std::string fuzz_make_data_directory();
// Removes the directory and everything in it.
void fuzz_remove_data_directory(const std::string &directory);

void fuzz_write_file(const std::string &directory, const char *name, const uint8_t *data, size_t size);
void fuzz_write_file(const std::string &directory, const char *name, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> fuzz_read_file(const std::string &directory, const char *name);
// -1 when the file is missing.
long fuzz_file_size(const std::string &directory, const char *name);
