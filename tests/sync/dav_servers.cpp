#include "dav_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "sync/dav_http.h"
#include "test_support.h"

namespace {

const char LOGIN[] = "alice";
const char PASSWORD[] = "s3cret-pass";

int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&at), &size) == 0)
    port = ntohs(at.sin_port);
  close(s);
  return port;
}

bool accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
  close(s);
  return ok;
}

void write_text(const std::string &path, const std::string &text) {
  write_file_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string read_text(const std::string &path) {
  std::vector<unsigned char> bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool DavServer::start(DavServerKind which, std::string *why) {
  kind = which;
  name = which == RADICALE ? "Radicale" : "Xandikos";
  root = make_temp_dir();
  port = free_port();
  origin = "http://127.0.0.1:" + std::to_string(port);
  netrc = root + "/netrc";
  if (kind == RADICALE) {
    write_text(root + "/users", std::string(LOGIN) + ":" + PASSWORD + "\n");
    write_text(root + "/config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                                     "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + root +
                                     "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
                                     "[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = " +
                                     root + "/collections\n[logging]\nlevel = warning\n");
    write_text(netrc, "machine 127.0.0.1 login " + std::string(LOGIN) + " password " + PASSWORD + "\n");
    wrong_netrc = root + "/wrong-netrc";
    write_text(wrong_netrc, "machine 127.0.0.1 login " + std::string(LOGIN) + " password not-it\n");
    collection_url = origin + "/" + LOGIN + "/tasks/";
    plain_url = origin + "/" + LOGIN + "/";
  } else {
    write_text(netrc, "");
    collection_url = origin + "/user/calendars/tasks/";
    plain_url = origin + "/user/calendars/";
  }
  return start_again(why) && (make_calendar("tasks") == collection_url || (*why = name + ": MKCALENDAR failed", false));
}

bool DavServer::start_tls(std::string *why) {
  kind = RADICALE;
  name = "Radicale (https)";
  root = make_temp_dir();
  port = free_port();
  tls = true;
  origin = "https://127.0.0.1:" + std::to_string(port);
  std::string made;
  if (run_command("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout '" + root +
                      "/key.pem' -out '" + root + "/cert.pem' 2>&1",
                  &made) != 0) {
    *why = "openssl could not make a certificate (Debian package openssl): " + made;
    return false;
  }
  write_text(root + "/users", std::string(LOGIN) + ":" + PASSWORD + "\n");
  write_text(root + "/config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) + "\nssl = True\ncertificate = " +
                                   root + "/cert.pem\nkey = " + root + "/key.pem\n[auth]\ntype = htpasswd\n"
                                   "htpasswd_filename = " + root + "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
                                   "[storage]\nfilesystem_folder = " + root + "/collections\n[logging]\nlevel = warning\n");
  netrc = root + "/netrc";
  write_text(netrc, "machine 127.0.0.1 login " + std::string(LOGIN) + " password " + PASSWORD + "\n");
  collection_url = origin + "/" + LOGIN + "/tasks/";
  return start_again(why);
}

bool DavServer::start_again(std::string *why) {
  std::string log = root + "/log";
  std::string program = kind == RADICALE ? "radicale" : "xandikos";
  std::string ports = std::to_string(port);
  std::vector<std::string> args;
  if (kind == RADICALE)
    args = {program, "-C", root + "/config"};
  else
    args = {program, "-d", root + "/data", "-l", "127.0.0.1", "-p", ports, "--defaults"};
  pid = fork();
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  for (int tries = 0; tries < 200; ++tries) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      *why = name + " (" + program + ") did not start" +
             (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ": not installed (Debian package " + program + ")"
                                                              : ": " + read_text(log));
      return false;
    }
    if (accepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *why = name + " did not answer on port " + ports + " within 10 s: " + read_text(log);
  pause();
  return false;
}

std::string DavServer::make_calendar(const std::string &calendar) {
  std::string url = kind == RADICALE ? origin + "/" + LOGIN + "/" + calendar + "/"
                                     : origin + "/user/calendars/" + calendar + "/";
  DavSession session;
  std::string error;
  if (!session.open(url, netrc, &error)) return "";
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<C:mkcalendar xmlns:D=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop><C:supported-calendar-component-set>"
      "<C:comp name=\"VTODO\"/></C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
  DavResult made = session.request("MKCALENDAR", url, {}, body, "application/xml; charset=utf-8");
  return made.status == 201 ? url : "";
}

void DavServer::pause() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void DavServer::stop() {
  pause();
  if (!root.empty()) remove_tree(root);
  root.clear();
}
