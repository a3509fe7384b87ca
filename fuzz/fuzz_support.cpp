/*
 * Gives a run its own temporary directory and moves whole files in and out of it as bytes. Making
 * the directory and writing abort on failure. Reading, sizing and removal do not, so a caller that
 * cares must check what it gets.
 */
#include "fuzz_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "store/file_names.h"

std::string fuzz_make_data_directory() {
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/worklark-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  return pattern;
}

void fuzz_remove_data_directory(const std::string &directory) {
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

void fuzz_write_file(const std::string &directory, const char *name, const uint8_t *data, size_t size) {
  std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  FUZZ_CHECK(out.good());
}

void fuzz_write_file(const std::string &directory, const char *name, const std::vector<uint8_t> &bytes) {
  fuzz_write_file(directory, name, bytes.data(), bytes.size());
}

std::vector<uint8_t> fuzz_read_file(const std::string &directory, const char *name) {
  std::ifstream in(directory + "/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

long fuzz_file_size(const std::string &directory, const char *name) {
  std::error_code error;
  auto size = std::filesystem::file_size(directory + "/" + name, error);
  return error ? -1 : static_cast<long>(size);
}
