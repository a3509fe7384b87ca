// The CalDAV client against real Radicale and Xandikos on 127.0.0.1: what
// the collection is, conditional writes, listings with and without a sync
// token, and the failures a run must report (wrong password, no calendar,
// no server).
#include <gtest/gtest.h>

#include <algorithm>

#include "dav_servers.h"
#include "sync/caldav.h"

namespace {

std::string todo(const std::string &uid, const std::string &summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nDTSTAMP:20260301T120000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// Servers may spell an href in more than one way, so entries are compared with same_href and not
// as plain strings.
bool holds(const std::vector<DavResource> &list, const std::string &href) {
  return std::any_of(list.begin(), list.end(), [&](const DavResource &r) { return same_href(r.href, href); });
}

}  // namespace

// Gives a test a server of its own with one empty collection and a session open on it. start must
// come first, as it fills the URL and netrc path that open takes.
class CalDavTest : public ::testing::TestWithParam<DavServerKind> {
 protected:
  DavServer server;
  DavSession session;
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(server.start(GetParam(), &why)) << why;
    ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
  }
  void TearDown() override { server.stop(); }
};

TEST_P(CalDavTest, CollectionIsATaskCalendarAndOtherUrlsAreNot) {
  CollectionInfo info;
  DavResult result = dav_collection_info(&session, &info);
  ASSERT_TRUE(result.ok()) << result.status << " " << result.reason;
  // An empty refusal text means that the collection can be used for tasks.
  EXPECT_EQ(collection_refusal(info), "");
  EXPECT_FALSE(info.sync_token.empty());

  DavSession plain;
  std::string why;
  ASSERT_TRUE(plain.open(server.plain_url, server.netrc, &why)) << why;
  // The request itself succeeds: the refusal has to come from the properties in `info`, not from
  // an HTTP error.
  result = dav_collection_info(&plain, &info);
  ASSERT_TRUE(result.ok()) << result.status << " " << result.reason;
  EXPECT_EQ(collection_refusal(info), "the URL is not a CalDAV calendar collection");
}

TEST_P(CalDavTest, CreateListUpdateDeleteWithEtags) {
  std::string href = href_for_uid(session, "T-1@worklark");
  // An empty ETag asks for a create, which must fail with 412 when the resource exists; an ETag
  // asks to replace just that version.
  DavResult made = dav_put(&session, href, todo("T-1@worklark", "First"), "");
  ASSERT_TRUE(made.ok()) << made.status << " " << made.reason;
  // A second create of the same UID is refused, not duplicated.
  EXPECT_EQ(dav_put(&session, href, todo("T-1@worklark", "Again"), "").status, 412);

  std::vector<DavResource> listed;
  ASSERT_TRUE(dav_list_todos(&session, &listed).ok());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(same_href(listed[0].href, href));
  std::string etag = listed[0].etag;
  ASSERT_FALSE(etag.empty());

  std::vector<DavResource> fetched;
  ASSERT_TRUE(dav_fetch(&session, {listed[0].href}, &fetched).ok());
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_NE(fetched[0].data.find("SUMMARY:First"), std::string::npos);
  EXPECT_EQ(fetched[0].etag, etag);

  DavResult updated = dav_put(&session, href, todo("T-1@worklark", "Second"), etag);
  ASSERT_TRUE(updated.ok()) << updated.status << " " << updated.reason;
  // Another client's write in between: our stale ETag is refused.
  EXPECT_EQ(dav_put(&session, href, todo("T-1@worklark", "Lost"), etag).status, 412);
  // The delete carries the same stale ETag as the write before it. Both are refused with 412, so
  // the text is still "Second" below.
  EXPECT_EQ(dav_delete(&session, href, etag).status, 412);
  DavResource now;
  ASSERT_TRUE(dav_get(&session, href, &now).ok());
  EXPECT_NE(now.data.find("SUMMARY:Second"), std::string::npos);
  EXPECT_NE(now.etag, etag);

  DavResult gone = dav_delete(&session, href, now.etag);
  EXPECT_TRUE(gone.ok()) << gone.status << " " << gone.reason;
  EXPECT_EQ(dav_get(&session, href, &now).status, 404);
}

// An empty token lists the whole collection and yields the first token; a later answer covers what
// happened since the token passed in.
TEST_P(CalDavTest, SyncTokenGivesOnlyTheChanges) {
  std::string a = href_for_uid(session, "A@x"), b = href_for_uid(session, "B@x");
  ASSERT_TRUE(dav_put(&session, a, todo("A@x", "A"), "").ok());
  SyncDelta first;
  ASSERT_TRUE(dav_sync_changes(&session, "", &first).ok());
  EXPECT_TRUE(holds(first.changed, a));
  ASSERT_FALSE(first.token.empty());

  SyncDelta none;
  ASSERT_TRUE(dav_sync_changes(&session, first.token, &none).ok());
  EXPECT_TRUE(none.changed.empty());
  EXPECT_TRUE(none.removed.empty());

  ASSERT_TRUE(dav_put(&session, b, todo("B@x", "B"), "").ok());
  // The delete needs the current ETag of A, which the earlier create did not keep.
  DavResource at;
  ASSERT_TRUE(dav_get(&session, a, &at).ok());
  ASSERT_TRUE(dav_delete(&session, a, at.etag).ok());
  SyncDelta delta;
  ASSERT_TRUE(dav_sync_changes(&session, none.token, &delta).ok());
  // Since the last token B was created and A deleted, so one entry is expected on either list; A
  // must not show up as changed.
  EXPECT_EQ(delta.changed.size(), 1u);
  EXPECT_TRUE(holds(delta.changed, b));
  ASSERT_EQ(delta.removed.size(), 1u);
  EXPECT_TRUE(same_href(delta.removed[0], a));

  SyncDelta refused;
  // A token the server did not issue must set token_refused, so that a caller can tell it from an
  // answer without changes.
  dav_sync_changes(&session, server.origin + "/no-such-token", &refused);
  EXPECT_TRUE(refused.token_refused);
}

TEST_P(CalDavTest, ServerGoneIsReportedWithoutAStatus) {
  // pause keeps the port number and the directory, so the request meets a closed port. Status 0
  // stands for no HTTP answer; "onnect" matches both Connect and connect.
  server.pause();
  CollectionInfo info;
  DavResult result = dav_collection_info(&session, &info);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.reason.find("onnect"), std::string::npos) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(Servers, CalDavTest, ::testing::Values(RADICALE, XANDIKOS),
                         [](const auto &info) { return info.param == RADICALE ? "Radicale" : "Xandikos"; });

// Radicale checks passwords (Xandikos has no login of its own).
TEST(CalDavLogin, WrongPasswordIsReported401) {
  DavServer server;
  std::string why;
  ASSERT_TRUE(server.start(RADICALE, &why)) << why;
  DavSession session;
  ASSERT_TRUE(session.open(server.collection_url, server.wrong_netrc, &why)) << why;
  CollectionInfo info;
  DavResult result = dav_collection_info(&session, &info);
  EXPECT_EQ(result.status, 401);
  // The message must not repeat the password that was sent.
  EXPECT_EQ(result.reason.find("not-it"), std::string::npos);
  server.stop();
}

// https is checked against the system's certificate store: a certificate
// nobody signed is refused before any credentials are sent.
TEST(CalDavTls, AnUntrustedCertificateIsRefused) {
  DavServer server;
  std::string why;
  ASSERT_TRUE(server.start_tls(&why)) << why;
  DavSession session;
  // open succeeds, as the certificate first matters when a request connects. That no calendar was
  // made for this server makes no difference: the request ends before a path is asked for.
  ASSERT_TRUE(session.open(server.collection_url, server.netrc, &why)) << why;
  CollectionInfo info;
  DavResult result = dav_collection_info(&session, &info);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.reason.find("certificate"), std::string::npos) << result.reason;
  server.stop();
}
