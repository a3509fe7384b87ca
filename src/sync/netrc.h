// Credentials for a server from a netrc file (the format ftp and curl read):
// "machine HOST login NAME password SECRET", with a "default" entry for
// every other host. The password stays in memory only; nothing here prints it.
#pragma once
#include <string>

struct Credentials {
  bool found = false;  // an entry named the host (or a default entry exists)
  std::string login;
  std::string password;
};

// The netrc file to read: `named` when given, else $HOME/.netrc.
std::string netrc_path(const std::string &named);

// Looks up `host` in the netrc file at `path`. A missing file is no entry
// (true, nothing found); a file that exists but cannot be read is false with
// `error` set.
bool netrc_lookup(const std::string &path, const std::string &host, Credentials *found, std::string *error);
