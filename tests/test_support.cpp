/*
 * Wraps the file system, the shell and process signals in plain functions for the tests. Whole
 * files travel as byte vectors, so contents compare exactly. Several failures come back as an
 * empty result or -1. Nothing is kept between calls, so the caller removes its directories and
 * reaps its helpers.
 */
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "worklark-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in NUL.
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return std::string();
  return std::string(buf.data());
}

void remove_tree(const std::string &path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::vector<unsigned char> read_file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void write_file_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string &path) { return std::filesystem::exists(path); }

long file_length(const std::string &path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<long>(n);
}

int run_command(const std::string &command, std::string *output) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  int status = pclose(pipe);
  if (output) *output = text;
  // A shell ended by a signal has no exit status and gives -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string built_program(const char *name) { return std::string(WORKLARK_BIN_DIR) + "/" + name; }

int signal_self_after(long ms, int sig) {
  pid_t target = getpid();
  pid_t helper = fork();
  if (helper == 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    kill(target, sig);
    // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
    // buffers.
    _exit(0);
  }
  return helper;
}

void set_text(char *field, size_t size, const char *text) {
  memset(field, ' ', size - 1);
  memcpy(field, text, strnlen(text, size - 1));
  field[size - 1] = '\0';
}
