// The libcurl side of the CalDAV client. One easy handle serves the whole
// run, so its connection (and TLS session) is kept between requests; a
// batch of independent requests goes over a few handles at once (curl
// multi), each keeping its own connection for the requests it carries.
#include "sync/dav_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

struct DavConnection {
  CURL *curl = nullptr;
};

bool parse_dav_url(const std::string &url, DavUrl *parts) {
  *parts = DavUrl();
  size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  for (size_t i = 0; i < colon; ++i) parts->scheme += static_cast<char>(tolower(static_cast<unsigned char>(url[i])));
  if (parts->scheme != "http" && parts->scheme != "https") return false;
  size_t start = colon + 3;
  size_t slash = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    parts->has_userinfo = true;
    authority.erase(0, at + 1);
  }
  if (authority.empty()) return false;
  std::string host = authority;
  if (host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return false;
    host = host.substr(1, close - 1);
  } else if (size_t port = host.rfind(':'); port != std::string::npos) {
    host.erase(port);
  }
  for (char &c : host) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  parts->host = host;
  parts->origin = parts->scheme + "://" + authority;
  parts->path = slash == std::string::npos ? "/" : url.substr(slash);
  if (parts->path[0] != '/') parts->path = "/" + parts->path;
  return !host.empty();
}

bool is_loopback_host(const std::string &host) {
  if (host == "localhost" || host == "::1") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

DavSession::DavSession() : connection_(new DavConnection), auth_methods_(CURLAUTH_BASIC | CURLAUTH_DIGEST) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  connection_->curl = curl_easy_init();
}

DavSession::~DavSession() {
  if (connection_->curl) curl_easy_cleanup(connection_->curl);
  delete connection_;
}

bool DavSession::open(const std::string &url, const std::string &netrc, std::string *error) {
  if (!connection_->curl) {
    *error = "the HTTP library could not start";
    return false;
  }
  if (!parse_dav_url(url, &parts_)) {
    *error = "not an http:// or https:// URL: " + url;
    return false;
  }
  if (parts_.has_userinfo) {
    *error = "the URL must not carry a user name or password; put them in the netrc file";
    return false;
  }
  if (!netrc_lookup(netrc_path(netrc), parts_.host, &credentials_, error)) return false;
  if (parts_.scheme == "http" && !credentials_.password.empty() && !is_loopback_host(parts_.host)) {
    *error = "refusing to send a password over plain http:// to " + parts_.host + "; use https://";
    return false;
  }
  url_ = url;
  if (url_.back() != '/') url_ += '/';
  if (parts_.path.back() != '/') parts_.path += '/';
  return true;
}

std::string DavSession::url_of(const std::string &href) const {
  if (href.find("://") != std::string::npos) return href;
  if (!href.empty() && href[0] == '/') return parts_.origin + href;
  return url_ + href;
}

namespace {

// What the header callback gathers. A redirect or an authentication round
// starts a new status line, which starts the headers over.
struct Answer {
  std::string body;
  std::string reason;
  std::string etag;
};

size_t take_body(char *data, size_t size, size_t count, void *answer) {
  static_cast<Answer *>(answer)->body.append(data, size * count);
  return size * count;
}

std::string trimmed(const char *data, size_t length) {
  std::string text(data, length);
  size_t end = text.find_last_not_of(" \t\r\n");
  size_t start = text.find_first_not_of(" \t");
  if (end == std::string::npos || start == std::string::npos) return "";
  return text.substr(start, end - start + 1);
}

size_t take_header(char *data, size_t size, size_t count, void *into) {
  Answer *answer = static_cast<Answer *>(into);
  size_t length = size * count;
  if (length > 5 && strncmp(data, "HTTP/", 5) == 0) {
    answer->body.clear();
    answer->etag.clear();
    std::string line = trimmed(data, length);
    size_t code = line.find(' ');
    size_t text = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
    answer->reason = text == std::string::npos ? "" : line.substr(text + 1);
  } else if (length > 5 && strncasecmp(data, "ETag:", 5) == 0) {
    answer->etag = trimmed(data + 5, length - 5);
  }
  return length;
}

const char NOT_SENT[] = "not sent after an earlier request went unanswered";
const char LIBRARY_FAILED[] = "the HTTP library failed";

}  // namespace

// One request's transfer: its easy handle, its header lines and what the
// callbacks gather, alive until its result is taken.
struct DavTransfer {
  CURL *curl = nullptr;
  curl_slist *lines = nullptr;
  Answer answer;
  DavTransfer() = default;
  DavTransfer(const DavTransfer &) = delete;
  DavTransfer &operator=(const DavTransfer &) = delete;
  ~DavTransfer() { curl_slist_free_all(lines); }
};

void DavSession::prepare(DavTransfer *transfer, const DavRequest &r) {
  // The handle is not reset between requests, so that it keeps what Digest
  // learned (the server's nonce) and signs the next request at once; every
  // option a request sets is set for each one.
  CURL *curl = transfer->curl;
  curl_slist *lines = nullptr;
  for (const std::string &h : r.headers) lines = curl_slist_append(lines, h.c_str());
  if (r.content_type && *r.content_type)
    lines = curl_slist_append(lines, (std::string("Content-Type: ") + r.content_type).c_str());
  // libcurl would otherwise wait for "100 Continue" before every large body.
  lines = curl_slist_append(lines, "Expect:");
  transfer->lines = lines;
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  // No body unless this request has one: HTTPGET drops the last one's.
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method);
  if (!r.body.empty() || strcmp(r.method, "PUT") == 0) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer->answer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer->answer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "worklark-sync");
  // Redirects keep the method and body; credentials go only to the first
  // host (libcurl's default), and an https collection never moves to http.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, parts_.scheme == "https" ? "https" : "http,https");
  if (credentials_.found) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, credentials_.login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials_.password.c_str());
    // Offered both, libcurl first asks without credentials to learn the
    // scheme; once the server has named one, only it is offered: Basic then
    // goes with every request, Digest with every one after the first.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, auth_methods_);
  }
}

DavResult DavSession::finish(DavTransfer *transfer, int code) {
  CURL *curl = transfer->curl;
  DavResult result;
  if (code != CURLE_OK) {
    result.reason = curl_easy_strerror(static_cast<CURLcode>(code));
    return result;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  Answer &answer = transfer->answer;
  result.reason = answer.reason.empty() ? "HTTP status " + std::to_string(result.status) : answer.reason;
  result.body = std::move(answer.body);
  result.etag = std::move(answer.etag);
  long offered = 0;
  if (credentials_.found && curl_easy_getinfo(curl, CURLINFO_HTTPAUTH_AVAIL, &offered) == CURLE_OK &&
      (offered == CURLAUTH_BASIC || offered == CURLAUTH_DIGEST))
    auth_methods_ = offered;
  return result;
}

DavResult DavSession::request(const char *method, const std::string &url, const std::vector<std::string> &headers,
                              const std::string &body, const char *content_type) {
  DavTransfer transfer;
  transfer.curl = connection_->curl;
  const DavRequest r{method, url, headers, body, content_type};  // the body stays put until sent
  prepare(&transfer, r);
  return finish(&transfer, curl_easy_perform(transfer.curl));
}

std::vector<DavResult> DavSession::request_all(const std::vector<DavRequest> &requests, int connections) {
  std::vector<DavResult> results(requests.size());
  size_t next = 0;
  if (connections <= 1 || requests.size() <= 1) {
    while (next < requests.size()) {
      const DavRequest &r = requests[next];
      results[next] = request(r.method, r.url, r.headers, r.body, r.content_type);
      if (results[next++].status == 0) break;
    }
    for (size_t i = next; i < requests.size(); ++i) results[i].reason = NOT_SENT;
    return results;
  }
  CURLM *multi = curl_multi_init();
  // Each transfer slot owns its easy handle, which keeps its connection
  // between the requests it carries.
  std::vector<DavTransfer> slots(std::min(requests.size(), static_cast<size_t>(connections)));
  std::vector<size_t> carrying(slots.size());
  std::vector<bool> busy(slots.size());
  bool stopped = false;  // a request went unanswered: start no more
  auto start = [&](size_t slot) {
    DavTransfer &t = slots[slot];
    curl_slist_free_all(t.lines);
    t.lines = nullptr;
    t.answer = Answer();
    prepare(&t, requests[next]);
    carrying[slot] = next++;
    busy[slot] = curl_multi_add_handle(multi, t.curl) == CURLM_OK;
    if (!busy[slot]) results[carrying[slot]].reason = LIBRARY_FAILED;
  };
  for (size_t slot = 0; slot < slots.size(); ++slot)
    if ((slots[slot].curl = curl_easy_init())) start(slot);
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int queued;
    while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      size_t slot = 0;
      while (slots[slot].curl != message->easy_handle) ++slot;
      CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, slots[slot].curl);
      busy[slot] = false;
      DavResult &result = results[carrying[slot]];
      result = finish(&slots[slot], code);
      if (result.status == 0) stopped = true;
      if (!stopped && next < requests.size()) {
        start(slot);
        running = 1;
      }
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (size_t i = next; i < requests.size(); ++i) results[i].reason = NOT_SENT;
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    if (busy[slot]) {
      curl_multi_remove_handle(multi, slots[slot].curl);
      results[carrying[slot]].reason = LIBRARY_FAILED;
    }
    if (slots[slot].curl) curl_easy_cleanup(slots[slot].curl);
  }
  curl_multi_cleanup(multi);
  return results;
}
