/*
 * Runs real Radicale or Xandikos processes for the sync tests and puts the URLs and credentials a
 * test needs into DavServer. A start method makes a temporary directory, picks the ports, writes
 * the configuration and netrc files and hands over to start_again, which forks the programs
 * through spawn and waits until they accept connections. Except with https, the task collection is
 * then made through the client's own DavSession. The fields carry the state between calls:
 * start_again relies on kind, root and port being set, and a pid of -1 means that nothing runs.
 * stop ends the processes before it removes their directory.
 */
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

// The same pair goes into the server's user file or digest and into the netrc file, so the server
// and the client agree.
const char LOGIN[] = "alice";
const char PASSWORD[] = "s3cret-pass";

// Binds to port 0 of the loopback address, so that the system picks a free port, and reads the
// number back with getsockname. The result is 0 when bind or getsockname fails.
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

// SIGTERM, then SIGKILL after 5 s.
void end_process(pid_t *pid) {
  // A pid of -1 means no process; passed to kill it would signal every process the user may
  // signal. It also makes a second call do nothing.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(*pid, nullptr, WNOHANG) == *pid) {
      *pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(*pid, SIGKILL);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

}  // namespace

// Needs root and origin to be set: the files go into root, and the URLs are built on origin, which
// is lighttpd's address when the proxy stands in front.
void DavServer::radicale_user() {
  login = LOGIN;
  password = PASSWORD;
  netrc = root + "/netrc";
  write_text(netrc, "machine 127.0.0.1 login " + login + " password " + password + "\n");
  wrong_netrc = root + "/wrong-netrc";
  write_text(wrong_netrc, "machine 127.0.0.1 login " + login + " password not-it\n");
  collection_url = origin + "/" + login + "/tasks/";
  plain_url = origin + "/" + login + "/";
}

bool DavServer::start(DavServerKind which, std::string *why) {
  kind = which;
  name = which == RADICALE ? "Radicale" : "Xandikos";
  root = make_temp_dir();
  port = free_port();
  origin = "http://127.0.0.1:" + std::to_string(port);
  if (kind == RADICALE) {
    write_text(root + "/users", std::string(LOGIN) + ":" + PASSWORD + "\n");
    write_text(root + "/config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                                     "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + root +
                                     "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
                                     "[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = " +
                                     root + "/collections\n[logging]\nlevel = warning\n");
    radicale_user();
  } else {
    // An empty netrc gives the client a file to read but no login. wrong_netrc stays empty, which
    // tells a test that there is no password to get wrong.
    netrc = root + "/netrc";
    write_text(netrc, "");
    collection_url = origin + "/user/calendars/tasks/";
    plain_url = origin + "/user/calendars/";
  }
  // make_calendar returns an empty string on refusal, which cannot equal collection_url; the comma
  // expression then sets the message and yields false. When start_again fails, its own message in
  // `why` stands.
  return start_again(why) && (make_calendar("tasks") == collection_url || (*why = name + ": MKCALENDAR failed", false));
}

bool DavServer::start_digest(std::string *why) {
  kind = RADICALE;
  name = "Radicale behind lighttpd";
  root = make_temp_dir();
  // Radicale listens on port and lighttpd on proxy_port. Since origin uses proxy_port, the tests
  // go through the proxy, and a nonzero proxy_port makes start_again start lighttpd too.
  port = free_port();
  proxy_port = free_port();
  origin = "http://127.0.0.1:" + std::to_string(proxy_port);
  // Radicale takes the user lighttpd checked from the header lighttpd sets;
  // only lighttpd is asked for.
  write_text(root + "/config", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                                   "\n[auth]\ntype = http_x_remote_user\n[rights]\ntype = owner_only\n"
                                   "[storage]\nfilesystem_folder = " + root + "/collections\n[logging]\nlevel = warning\n");
  const std::string realm = "worklark-test";
  std::string digest;
  // An htdigest line holds user, realm and the MD5 of user:realm:password. printf adds no newline
  // to the hashed text, and the first 32 characters of md5sum's output are the hash, followed by
  // the file name.
  if (run_command("printf '%s' '" + std::string(LOGIN) + ":" + realm + ":" + PASSWORD + "' | md5sum", &digest) != 0 ||
      digest.size() < 32) {
    *why = "md5sum failed";
    return false;
  }
  write_text(root + "/htdigest", std::string(LOGIN) + ":" + realm + ":" + digest.substr(0, 32) + "\n");
  write_text(root + "/lighttpd.conf",
             "server.document-root = \"" + root + "\"\nserver.bind = \"127.0.0.1\"\nserver.port = " +
                 std::to_string(proxy_port) + "\nserver.errorlog = \"" + root + "/proxy-log\"\n"
                 "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_setenv\", \"mod_proxy\")\n"
                 "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = \"" + root + "/htdigest\"\n"
                 "auth.require = (\"/\" => (\"method\" => \"digest\", \"realm\" => \"" + realm +
                 "\", \"require\" => \"valid-user\"))\n"
                 "setenv.add-request-header = (\"X-Remote-User\" => \"" + LOGIN + "\")\n"
                 "proxy.server = (\"\" => ((\"host\" => \"127.0.0.1\", \"port\" => " + std::to_string(port) + ")))\n");
  radicale_user();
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
  radicale_user();
  // No calendar is made here: that would need a DavSession, which refuses this self-signed
  // certificate.
  return start_again(why);
}

namespace {

// Starts `args` with its output in `log` and waits until it accepts on
// `port`. Its pid, or -1 with `why` naming `name` and what failed.
pid_t spawn(std::vector<std::string> args, const std::string &log, int port, const std::string &name,
            std::string *why) {
  const std::string program = args[0];
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached when execvp fails; the parent reads 127 as a program that is not installed. _exit
    // leaves the test's exit handlers to the parent.
    _exit(127);
  }
  for (int tries = 0; tries < 200; ++tries) {
    int status;
    // An early exit is looked for before the port, so a server that failed to start is reported at
    // once with its log, not after the 200 tries of 50 ms.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      *why = name + " (" + program + ") did not start" +
             (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ": not installed (Debian package " + program + ")"
                                                              : ": " + read_text(log));
      return -1;
    }
    if (accepts(port)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *why = name + " did not answer on port " + std::to_string(port) + " within 10 s: " + read_text(log);
  end_process(&pid);
  return -1;
}

}  // namespace

bool DavServer::start_again(std::string *why) {
  std::vector<std::string> args;
  if (kind == RADICALE)
    args = {"radicale", "-C", root + "/config"};
  else
    args = {"xandikos", "-d", root + "/data", "-l", "127.0.0.1", "-p", std::to_string(port), "--defaults"};
  pid = spawn(args, root + "/log", port, name, why);
  // pause leaves lighttpd running, so after it the proxy is not started a second time; a
  // proxy_port of 0 means that no proxy is wanted.
  if (pid > 0 && proxy_port && proxy_pid <= 0)
    proxy_pid = spawn({"lighttpd", "-D", "-f", root + "/lighttpd.conf"}, root + "/proxy-log", proxy_port,
                      "lighttpd", why);
  return pid > 0 && (!proxy_port || proxy_pid > 0);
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

void DavServer::pause() { end_process(&pid); }

void DavServer::stop() {
  // Both processes end before the directory goes, as they keep their data and logs in it. Clearing
  // root keeps a second call from removing anything.
  pause();
  end_process(&proxy_pid);
  if (!root.empty()) remove_tree(root);
  root.clear();
}
