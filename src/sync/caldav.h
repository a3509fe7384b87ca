// The CalDAV operations a sync needs (RFC 4791, RFC 6578), each one request
// with its result for the caller to report: what the collection is, what
// changed since a sync token (or every VTODO's ETag where there is no
// token), the calendar data of chosen resources, and conditional writes.
#pragma once
#include <string>
#include <vector>

#include "sync/dav_http.h"

// What PROPFIND says about the collection.
struct CollectionInfo {
  bool is_calendar = false;   // resourcetype holds a CalDAV calendar
  bool holds_todos = false;   // VTODO is a supported component (or none are listed)
  std::string ctag;           // getctag, "" when the server has none
  std::string sync_token;     // "" when the server has no sync-collection
};

// One calendar object resource: its href, ETag and (when asked) its data.
struct DavResource {
  std::string href;
  std::string etag;
  std::string data;
};

// What changed since a sync token: resources changed or added (href and
// ETag), hrefs removed, and the token to ask with next time.
struct SyncDelta {
  std::vector<DavResource> changed;
  std::vector<std::string> removed;
  std::string token;
  bool token_refused = false;  // the server refused the token: list everything
};

// PROPFIND of the collection. The sync token is asked for only with
// `want_token` (computing it is most of what the request costs Radicale);
// a resync that holds one asks the server with it directly.
DavResult dav_collection_info(DavSession *session, CollectionInfo *info, bool want_token = true);
// A collection that is no calendar for tasks, in words ("" when it is one).
std::string collection_refusal(const CollectionInfo &info);

// sync-collection REPORT from `token` ("" for the initial listing).
DavResult dav_sync_changes(DavSession *session, const std::string &token, SyncDelta *delta);
// Every VTODO resource of the collection with its ETag (calendar-query).
DavResult dav_list_todos(DavSession *session, std::vector<DavResource> *resources);
// The calendar data and ETags of `hrefs` (calendar-multiget); a resource
// gone meanwhile is left out.
DavResult dav_fetch(DavSession *session, const std::vector<std::string> &hrefs, std::vector<DavResource> *resources);
// One resource by GET.
DavResult dav_get(DavSession *session, const std::string &href, DavResource *resource);

// PUT of calendar data: with `etag` empty only when no resource is there
// (If-None-Match: *), else only over that very version (If-Match). 412 means
// the condition failed. The new ETag, when the server gives one, is in the
// result.
DavResult dav_put(DavSession *session, const std::string &href, const std::string &ical, const std::string &etag);
// Independent PUTs, each as dav_put, over up to `connections` connections
// at once; their results in order (see DavSession::request_all).
struct DavPut {
  std::string href, ical, etag;
};
std::vector<DavResult> dav_put_all(DavSession *session, const std::vector<DavPut> &puts, int connections);
// DELETE, only of that version when `etag` is not empty.
DavResult dav_delete(DavSession *session, const std::string &href, const std::string &etag);

// The href of a resource named after a UID in the collection (the UID's
// characters outside [A-Za-z0-9@._-] percent-encoded).
std::string href_for_uid(const DavSession &session, const std::string &uid);
// One spelling of an href for comparing and as a map key: the path, with
// percent-encoding undone.
std::string href_key(const std::string &href);
// True when two hrefs name the same resource (percent-encoding and a full
// URL against a path do not count).
bool same_href(const std::string &a, const std::string &b);
