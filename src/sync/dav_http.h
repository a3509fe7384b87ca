// HTTP(S) for a CalDAV collection, on libcurl: the system's certificate
// store, redirects followed (never from https to http), Basic and Digest
// authentication from netrc credentials. Every request returns its status
// and reason for the caller to report; a password is never part of either.
#pragma once
#include <string>
#include <vector>

#include "sync/netrc.h"

// What one request ended with. `status` is the HTTP status, or 0 when no
// answer came (connection refused, time-out, TLS failure); `reason` is the
// server's reason phrase or the transport's error in words.
struct DavResult {
  long status = 0;
  std::string reason;
  std::string body;
  std::string etag;  // the ETag header of the answer, quotes kept
  bool ok() const { return status >= 200 && status < 300; }
};

// One collection URL split into its parts.
struct DavUrl {
  std::string scheme;  // "http" or "https"
  std::string host;
  std::string origin;  // scheme://host[:port]
  std::string path;    // from the first '/' on, at least "/"
  bool has_userinfo = false;
};
bool parse_dav_url(const std::string &url, DavUrl *parts);
// True for 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_host(const std::string &host);

struct DavConnection;  // libcurl's handle, reused for every request of a run
struct DavTransfer;    // one request under way

// One request of a batch: `headers` are extra lines ("Depth: 1"); `body` is
// sent as is with `content_type` when not empty.
struct DavRequest {
  const char *method;
  std::string url;
  std::vector<std::string> headers;
  std::string body;
  const char *content_type;
};

class DavSession {
 public:
  DavSession();
  ~DavSession();
  DavSession(const DavSession &) = delete;
  DavSession &operator=(const DavSession &) = delete;

  // Sets the collection URL and finds its credentials in the netrc file
  // (`netrc` names it; empty for ~/.netrc). Refused, with `error`: a URL that
  // is not http(s), one carrying user information (credentials never come
  // from the command line), and a password over plain http to a host that
  // is not loopback.
  bool open(const std::string &url, const std::string &netrc, std::string *error);

  // The collection's URL (ending in '/') and its path.
  const std::string &collection_url() const { return url_; }
  const std::string &collection_path() const { return parts_.path; }
  // The full URL of a resource href the server named ("/cal/x.ics").
  std::string url_of(const std::string &href) const;

  // One request. `headers` are extra lines ("Depth: 1"); `body` is sent as
  // is with `content_type` when not empty.
  DavResult request(const char *method, const std::string &url, const std::vector<std::string> &headers,
                    const std::string &body, const char *content_type);
  // Independent requests over up to `connections` connections at once; the
  // results in the order of `requests`. Once one gets no answer (status 0)
  // no further one is started: those not sent have status 0 and say so.
  std::vector<DavResult> request_all(const std::vector<DavRequest> &requests, int connections);

  // Seconds a request may take from connect to the last byte.
  long timeout_seconds = 60;

 private:
  void prepare(DavTransfer *transfer, const DavRequest &request);
  DavResult finish(DavTransfer *transfer, int code);

  DavConnection *connection_;
  std::string url_;
  DavUrl parts_;
  Credentials credentials_;
  long auth_methods_;  // what the server asked for once it answered 401
};
