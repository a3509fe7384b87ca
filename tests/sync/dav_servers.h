// Real CalDAV servers for the sync tests: Radicale (with a user and a
// password, checked by Radicale itself or by lighttpd in front of it by
// Digest) and Xandikos (no authentication of its own), each started on
// 127.0.0.1 on a free port in a temporary directory, with one task
// collection made by MKCALENDAR, and stopped at the end.
#pragma once
#include <string>
#include <sys/types.h>

enum DavServerKind { RADICALE, XANDIKOS };

struct DavServer {
  DavServerKind kind;
  std::string name;            // "Radicale", "Xandikos"
  std::string root;            // its temporary directory
  int port = 0;
  pid_t pid = -1;
  int proxy_port = 0;          // lighttpd's, when it stands in front
  pid_t proxy_pid = -1;
  std::string origin;          // http://127.0.0.1:PORT
  std::string collection_url;  // the task collection, ending in '/'
  std::string plain_url;       // a WebDAV collection that is no calendar
  std::string netrc;           // a netrc file with the right credentials
  std::string login, password; // those credentials ("" where the server has no login)
  bool tls = false;
  std::string wrong_netrc;     // the same user with a wrong password ("" where the server has no login)

  // Starts the server and makes the collections. False, with `why` naming
  // the server and what failed.
  bool start(DavServerKind which, std::string *why);
  // Radicale over https with a self-signed certificate made for the test
  // (which the system's certificate store does not trust).
  bool start_tls(std::string *why);
  // Radicale behind lighttpd on another port, which alone checks the login,
  // by HTTP Digest (Debian package lighttpd).
  bool start_digest(std::string *why);
  // Stops it (SIGTERM, then SIGKILL) and removes its directory.
  void stop();
  // Stops the server but keeps its data, for a test of a server gone away;
  // `start_again` brings it back on the same port.
  void pause();
  bool start_again(std::string *why);
  // Makes another task collection; its URL, or "" when the server refused.
  std::string make_calendar(const std::string &name);

 private:
  // Radicale's user: the login, both netrc files and the URLs under origin.
  void radicale_user();
};
