// What the client refuses before it sends anything, and the netrc reader.
#include <gtest/gtest.h>

#include "sync/caldav.h"
#include "test_support.h"

namespace {

std::string netrc_file(const std::string &dir, const std::string &text) {
  std::string path = dir + "/netrc";
  write_file_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
  return path;
}

}  // namespace

TEST(DavSession, RefusesCredentialsInTheUrlAndPasswordsOverPlainHttp) {
  std::string dir = make_temp_dir();
  std::string netrc = netrc_file(dir, "machine dav.example.org login bob password pw\n"
                                      "machine 127.0.0.1 login bob password pw\n");
  struct Case {
    const char *url;
    bool opens;
    const char *says;
  } cases[] = {
      {"http://dav.example.org/cal/", false, "plain http://"},
      {"https://dav.example.org/cal/", true, ""},
      {"http://127.0.0.1:5232/bob/cal/", true, ""},
      {"http://other.example.org/cal/", true, ""},  // no password to protect
      {"https://bob:pw@dav.example.org/cal/", false, "must not carry"},
      {"ftp://dav.example.org/cal/", false, "not an http"},
  };
  for (const Case &c : cases) {
    DavSession session;
    std::string error;
    EXPECT_EQ(session.open(c.url, netrc, &error), c.opens) << c.url;
    // An empty `says` is found in any text, so the cases that open pass this check whatever
    // `error` holds.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.url << ": " << error;
    // "pw" is the password in the netrc and in one URL; no message may repeat it.
    EXPECT_EQ(error.find("pw"), std::string::npos) << error;
  }
  remove_tree(dir);
}

TEST(Netrc, FindsTheMachineOrTheDefault) {
  std::string dir = make_temp_dir();
  // A macdef body runs to the next blank line, so the evil line in it is text and not an entry.
  // The entry for b.example spans three lines, since line ends count as blanks between words.
  std::string netrc = netrc_file(dir,
                                 "# team servers\n"
                                 "machine a.example login ann password one\n"
                                 "macdef init\ncd /pub\nmachine evil login x password y\n\n"
                                 "machine b.example\n  login bea\n  password two\n"
                                 "default login anonymous password guest\n");
  struct Case {
    const char *host, *login, *password;
  } cases[] = {
      {"a.example", "ann", "one"},
      {"b.example", "bea", "two"},
      {"evil", "anonymous", "guest"},  // inside a macro body: no machine entry
      {"c.example", "anonymous", "guest"},
  };
  for (const Case &c : cases) {
    Credentials found;
    std::string error;
    ASSERT_TRUE(netrc_lookup(netrc, c.host, &found, &error)) << error;
    EXPECT_TRUE(found.found) << c.host;
    EXPECT_EQ(found.login, c.login) << c.host;
    EXPECT_EQ(found.password, c.password) << c.host;
  }
  Credentials none;
  std::string error;
  // A missing netrc is no error: the lookup succeeds and leaves found false.
  EXPECT_TRUE(netrc_lookup(dir + "/missing", "a.example", &none, &error));
  EXPECT_FALSE(none.found);
  remove_tree(dir);
}

// The host is lower-cased, while origin keeps the host's spelling as given and just lower-cases
// the scheme. An IPv6 host loses its brackets.
TEST(DavUrl, SplitsHostPortAndPath) {
  DavUrl parts;
  ASSERT_TRUE(parse_dav_url("HTTPS://Dav.Example.org:8443/a/b", &parts));
  EXPECT_EQ(parts.scheme, "https");
  EXPECT_EQ(parts.host, "dav.example.org");
  EXPECT_EQ(parts.origin, "https://Dav.Example.org:8443");
  EXPECT_EQ(parts.path, "/a/b");
  ASSERT_TRUE(parse_dav_url("http://[::1]:80", &parts));
  EXPECT_EQ(parts.host, "::1");
  EXPECT_TRUE(is_loopback_host(parts.host));
  // The name starts with 127 but is not an address, so it must not count as loopback.
  EXPECT_FALSE(is_loopback_host("127.example.org"));
  EXPECT_FALSE(parse_dav_url("http:///path", &parts));
}

TEST(DavHref, OneKeyForEverySpellingAndNoFaultOnBadEscapes) {
  struct Case {
    const char *href, *key;
  } cases[] = {
      {"/cal/a%40b.ics", "/cal/a@b.ics"},
      {"https://dav.example.org/cal/a@b.ics", "/cal/a@b.ics"},
      {"/cal/x%20y.ics", "/cal/x y.ics"},
      {"/cal/%zz%4", "/cal/%zz%4"},  // not an escape: kept as written
  };
  for (const Case &c : cases) EXPECT_EQ(href_key(c.href), c.key) << c.href;
  EXPECT_TRUE(same_href("/cal/a%40b.ics", "http://h:1/cal/a@b.ics"));
}
