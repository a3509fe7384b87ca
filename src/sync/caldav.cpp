// CalDAV requests and their multistatus answers, parsed with pugixml.
// pugixml does not resolve namespaces, so elements are matched by local
// name and by the namespace their prefix is bound to up the tree.
#include "sync/caldav.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

// Builds the XML bodies and conditional headers of CalDAV requests, sends them through the
// caller's DavSession and turns the answers into collection facts, change lists and resources.
// Multistatus answers share one path: the request's own status is checked first, then the document
// root, then each response element, from which only properties delivered with status 200 are read.
// Hrefs stay spelled as the server wrote them, ready to be sent back, and are decoded only for
// comparison. An ETag read here returns unchanged as the condition of a later write. Nothing is
// kept between calls outside the session.
const char DAV_NS[] = "DAV:";
const char CALDAV_NS[] = "urn:ietf:params:xml:ns:caldav";
const char CS_NS[] = "http://calendarserver.org/ns/";

// "D:href" gives "href". The pointer leads into the document's own storage, so it is valid only
// while the document lives.
const char *local_name(pugi::xml_node node) {
  const char *name = node.name();
  const char *colon = strchr(name, ':');
  return colon ? colon + 1 : name;
}

// The namespace URI the element's prefix is bound to.
std::string namespace_of(pugi::xml_node node) {
  const char *name = node.name();
  const char *colon = strchr(name, ':');
  std::string attribute = colon ? "xmlns:" + std::string(name, colon - name) : "xmlns";
  // The search starts at the element itself and the nearest declaration wins, as XML scoping
  // demands. A server is free to pick other prefixes than the request used, so "D:prop" and a
  // plain "prop" under a default xmlns can both be in DAV:.
  for (pugi::xml_node at = node; at; at = at.parent()) {
    pugi::xml_attribute bound = at.attribute(attribute.c_str());
    if (bound) return bound.value();
  }
  return "";
}

bool is(pugi::xml_node node, const char *ns, const char *name) {
  // The cheap name test comes first, so the walk up the tree is made only for elements whose local
  // name already fits.
  return node.type() == pugi::node_element && strcmp(local_name(node), name) == 0 && namespace_of(node) == ns;
}

// The first match, or a null node. A null node has no children, so calls can be nested without a
// check at each level.
pugi::xml_node child(pugi::xml_node node, const char *ns, const char *name) {
  for (pugi::xml_node c : node.children())
    if (is(c, ns, name)) return c;
  return pugi::xml_node();
}

std::string text_of(pugi::xml_node node) { return node ? node.text().get() : ""; }

// The status code of "HTTP/1.1 404 Not Found".
long status_code(const std::string &line) {
  // "HTTP/1.1 404 Not Found" gives 404. An empty line, as from an absent status element, gives 0,
  // which matches neither 200 nor 404.
  size_t space = line.find(' ');
  return space == std::string::npos ? 0 : atol(line.c_str() + space + 1);
}

// A multistatus body that cannot be parsed makes the request a failure.
bool parse_multistatus(DavResult *result, pugi::xml_document *doc, pugi::xml_node *root) {
  // On success *root points into *doc, so callers declare both side by side and keep the document
  // as long as they walk the nodes.
  if (!result->ok()) return false;
  if (!doc->load_buffer(result->body.data(), result->body.size()) ||
      !is(*root = doc->document_element(), DAV_NS, "multistatus")) {
    // Status 0 is also what a request without any answer carries, so the HTTP success is not
    // mistaken for a usable result.
    result->status = 0;
    result->reason = "the server's answer is not a WebDAV multistatus";
    return false;
  }
  return true;
}

// The props of a response that came with status 200.
pugi::xml_node ok_props(pugi::xml_node response) {
  for (pugi::xml_node propstat : response.children()) {
    if (!is(propstat, DAV_NS, "propstat")) continue;
    // A server groups properties by status, and those it lacks come in a separate propstat,
    // usually with 404. Skipping that one keeps an empty placeholder element from counting as a
    // delivered property.
    if (status_code(text_of(child(propstat, DAV_NS, "status"))) == 200) return child(propstat, DAV_NS, "prop");
  }
  return pugi::xml_node();
}

// Percent-decoding of an href, so that "/a%40b.ics" and "/a@b.ics" compare equal.
std::string decoded(const std::string &href) {
  std::string out;
  for (size_t i = 0; i < href.size(); ++i) {
    // Both digits must exist: in "%4" the percent sign is kept as it stands. Decoding is a single
    // pass, so "%2540" becomes "%40" and not "@".
    if (href[i] == '%' && i + 2 < href.size() && isxdigit(static_cast<unsigned char>(href[i + 1])) &&
        isxdigit(static_cast<unsigned char>(href[i + 2]))) {
      out += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += href[i];
    }
  }
  return out;
}

// The href as a path, still encoded as the server wrote it: a server may
// answer with a full URL.
std::string href_path(const std::string &href) {
  size_t scheme = href.find("://");
  if (scheme == std::string::npos) return href;
  size_t slash = href.find('/', scheme + 3);
  return slash == std::string::npos ? "/" : href.substr(slash);
}

bool is_collection_itself(const DavSession &session, const std::string &path) {
  std::string own = decoded(session.collection_path()), it = decoded(path);
  // The session's path ends in a slash, but a server may list the collection without it: "/cal"
  // has to match "/cal/" too.
  return it == own || it + "/" == own;
}

const char CALENDAR_DATA_PROPS[] = "<D:prop><D:getetag/><C:calendar-data/></D:prop>";

// The resources listed in a multistatus: href, ETag and calendar data when
// there is any, the collection itself left out.
void collect_resources(const DavSession &session, pugi::xml_node root, std::vector<DavResource> *resources,
                       std::vector<std::string> *removed) {
  for (pugi::xml_node response : root.children()) {
    if (!is(response, DAV_NS, "response")) continue;
    std::string path = href_path(text_of(child(response, DAV_NS, "href")));
    if (path.empty() || is_collection_itself(session, path)) continue;
    // A status directly under the response speaks for the whole resource; responses with
    // properties normally have none and give 0 here. In a sync report 404 means the resource was
    // removed, while callers passing null for `removed` just skip it.
    long whole = status_code(text_of(child(response, DAV_NS, "status")));
    if (whole == 404) {
      if (removed) removed->push_back(path);
      continue;
    }
    pugi::xml_node props = ok_props(response);
    if (!props) continue;
    DavResource resource;
    // Appends without clearing, so callers empty the lists first. Properties that were not
    // requested or not delivered are left as "".
    resource.href = path;
    resource.etag = text_of(child(props, DAV_NS, "getetag"));
    resource.data = text_of(child(props, CALDAV_NS, "calendar-data"));
    resources->push_back(std::move(resource));
  }
}

DavResult report(DavSession *session, const char *depth, const std::string &xml) {
  std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + xml;
  return session->request("REPORT", session->collection_url(), {std::string("Depth: ") + depth}, body,
                          "application/xml; charset=utf-8");
}

std::string xml_escaped(const std::string &text) {
  std::string out;
  // Working character by character, it never escapes its own output again. Apostrophes are left
  // alone, which is fine for element text, where the callers put the result.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// The path is cut out before decoding; the other way round, an encoded "%3A%2F%2F" inside a name
// would turn into "://" and be taken for a scheme.
std::string href_key(const std::string &href) { return decoded(href_path(href)); }

bool same_href(const std::string &a, const std::string &b) { return href_key(a) == href_key(b); }

DavResult dav_collection_info(DavSession *session, CollectionInfo *info, bool want_token) {
  *info = CollectionInfo();
  std::string body =
      std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\" "
                  "xmlns:CS=\"http://calendarserver.org/ns/\"><D:prop><D:resourcetype/>"
                  "<C:supported-calendar-component-set/><CS:getctag/>") +
      (want_token ? "<D:sync-token/>" : "") + "</D:prop></D:propfind>";
  DavResult result =
      session->request("PROPFIND", session->collection_url(), {"Depth: 0"}, body, "application/xml; charset=utf-8");
  pugi::xml_document doc;
  pugi::xml_node root;
  if (!parse_multistatus(&result, &doc, &root)) return result;
  for (pugi::xml_node response : root.children()) {
    if (!is(response, DAV_NS, "response")) continue;
    pugi::xml_node props = ok_props(response);
    if (!props) continue;
    // Depth 0 asks about the collection alone, so the first response with usable properties
    // settles everything and the loop ends.
    info->is_calendar = bool(child(child(props, DAV_NS, "resourcetype"), CALDAV_NS, "calendar"));
    pugi::xml_node set = child(props, CALDAV_NS, "supported-calendar-component-set");
    info->holds_todos = !set;  // absent means every component type
    // A set listing only VEVENT leaves holds_todos false; VEVENT and VTODO together make it true.
    for (pugi::xml_node comp : set.children())
      if (is(comp, CALDAV_NS, "comp") && strcmp(comp.attribute("name").value(), "VTODO") == 0) info->holds_todos = true;
    info->ctag = text_of(child(props, CS_NS, "getctag"));
    info->sync_token = text_of(child(props, DAV_NS, "sync-token"));
    break;
  }
  return result;
}

// A failed request leaves the info at its defaults, which reads as "not a calendar" here, so
// callers look at the request's result first.
std::string collection_refusal(const CollectionInfo &info) {
  if (!info.is_calendar) return "the URL is not a CalDAV calendar collection";
  if (!info.holds_todos) return "the calendar does not hold tasks (VTODO)";
  return "";
}

DavResult dav_sync_changes(DavSession *session, const std::string &token, SyncDelta *delta) {
  *delta = SyncDelta();
  std::string xml = "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + xml_escaped(token) +
                    "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
  // Depth is 0 because the sync-level element, not the header, sets how far this report reaches.
  // It has no component filter, so `changed` can list resources other than tasks, with hrefs and
  // ETags but no data.
  DavResult result = report(session, "0", xml);
  // RFC 6578: an unknown token is 403 with the valid-sync-token
  // precondition; other servers answer 409, 400 or even 500. Any refusal but
  // a login one makes the caller list everything instead, and that listing
  // reports a server that is really failing.
  if (result.status >= 400 && result.status != 401 && !token.empty()) {
    delta->token_refused = true;
    return result;
  }
  pugi::xml_document doc;
  pugi::xml_node root;
  if (!parse_multistatus(&result, &doc, &root)) return result;
  collect_resources(*session, root, &delta->changed, &delta->removed);
  // The new token is a child of the multistatus root, beside the responses. It stays "" when the
  // request fails, so an old token should not be overwritten before the result is checked.
  delta->token = text_of(child(root, DAV_NS, "sync-token"));
  return result;
}

DavResult dav_list_todos(DavSession *session, std::vector<DavResource> *resources) {
  resources->clear();
  std::string xml =
      "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/></D:prop>"
      "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VTODO\"/></C:comp-filter></C:filter>"
      "</C:calendar-query>";
  // Depth 1 makes the query cover the collection's members.
  DavResult result = report(session, "1", xml);
  pugi::xml_document doc;
  pugi::xml_node root;
  if (parse_multistatus(&result, &doc, &root)) collect_resources(*session, root, resources, nullptr);
  return result;
}

DavResult dav_fetch(DavSession *session, const std::vector<std::string> &hrefs, std::vector<DavResource> *resources) {
  resources->clear();
  // A multiget without hrefs would be pointless, so no request is made and the answer carries 207,
  // the status of a normal multistatus.
  if (hrefs.empty()) {
    DavResult nothing;
    nothing.status = 207;
    nothing.reason = "nothing to fetch";
    return nothing;
  }
  std::string xml = "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">";
  xml += CALENDAR_DATA_PROPS;
  // Hrefs go out in the server's own encoding, escaped for XML only, since "&" is legal in a path.
  // The answer may be shorter or in another order, so match its resources by href_key and not by
  // position.
  for (const std::string &href : hrefs) xml += "<D:href>" + xml_escaped(href) + "</D:href>";
  xml += "</C:calendar-multiget>";
  DavResult result = report(session, "1", xml);
  pugi::xml_document doc;
  pugi::xml_node root;
  if (parse_multistatus(&result, &doc, &root)) collect_resources(*session, root, resources, nullptr);
  return result;
}

DavResult dav_get(DavSession *session, const std::string &href, DavResource *resource) {
  DavResult result = session->request("GET", session->url_of(href), {}, "", nullptr);
  resource->href = href;
  resource->etag = result.etag;
  // The body is copied, not moved, so the returned result still holds it. After a failure the data
  // is "", which keeps an error page from being read as a calendar.
  resource->data = result.ok() ? result.body : "";
  return result;
}

namespace {

DavRequest put_request(const DavSession &session, const DavPut &put) {
  // The ETag is inserted as the server sent it, quotes included; stripping them elsewhere would
  // break the If-Match condition.
  std::string condition = put.etag.empty() ? "If-None-Match: *" : "If-Match: " + put.etag;
  return {"PUT", session.url_of(put.href), {condition}, put.ical, "text/calendar; charset=utf-8"};
}

}  // namespace

DavResult dav_put(DavSession *session, const std::string &href, const std::string &ical, const std::string &etag) {
  // The braces fill DavPut by position: href, ical, etag. All three are strings, so a reordering
  // of the struct would still compile and send the wrong values.
  DavRequest r = put_request(*session, {href, ical, etag});
  return session->request(r.method, r.url, r.headers, r.body, r.content_type);
}

std::vector<DavResult> dav_put_all(DavSession *session, const std::vector<DavPut> &puts, int connections) {
  std::vector<DavRequest> requests;
  requests.reserve(puts.size());
  // Request n belongs to put n, and results come back by the same index. Once a request goes
  // unanswered no further ones are started, and those left have status 0.
  for (const DavPut &put : puts) requests.push_back(put_request(*session, put));
  return session->request_all(requests, connections);
}

DavResult dav_delete(DavSession *session, const std::string &href, const std::string &etag) {
  std::vector<std::string> headers;
  // Unlike a PUT, an empty ETag here means no condition at all: whatever version is there gets
  // deleted.
  if (!etag.empty()) headers.push_back("If-Match: " + etag);
  return session->request("DELETE", session->url_of(href), headers, "", nullptr);
}

std::string href_for_uid(const DavSession &session, const std::string &uid) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string name;
  // The unsigned type keeps bytes above 127 valid for isalnum and as table indexes. A slash is
  // encoded too, so the name stays one path segment: in "/cal/", the UID "a b/c" gives
  // "/cal/a%20b%2Fc.ics".
  for (unsigned char c : uid) {
    if (isalnum(c) || c == '@' || c == '.' || c == '_' || c == '-') {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += HEX[c >> 4];
      name += HEX[c & 15];
    }
  }
  return session.collection_path() + name + ".ics";
}
