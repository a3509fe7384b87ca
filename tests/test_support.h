// Helpers shared by the tests: temporary data directories and file bytes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();
void remove_tree(const std::string &path);
std::vector<unsigned char> read_file_bytes(const std::string &path);
void write_file_bytes(const std::string &path, const std::vector<unsigned char> &bytes);
bool file_exists(const std::string &path);
long file_length(const std::string &path);
// Runs a shell command line; returns its exit status and fills `output`
// with what it printed on standard output.
int run_command(const std::string &command, std::string *output);
// Path of a built program (worklark, setup, worklark-check).
std::string built_program(const char *name);
// Forks a helper process that sends `sig` to the calling process after `ms`
// milliseconds; the caller reaps it with wait().
int signal_self_after(long ms, int sig);

// Fills a text field of a record as the forms do: the text, blanks to the
// field's width, a NUL in its last byte.
void set_text(char *field, size_t size, const char *text);
#define SET_TEXT(field, text) set_text(field, sizeof field, text)
