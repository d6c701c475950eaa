// Page addresses read the way the web view writes them, so that the permission check and
// the navigation policy compare what the web view compares.
#include "platform/core/url.hpp"

#include <gtest/gtest.h>

namespace minro::platform {
namespace {

// One expectation: the input text, then the scheme, host and port Url reports, and the
// serialisation from str. An empty port means none was written or the scheme's default was
// dropped.
struct Normalised {
  std::string text;
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string serialised;
};

TEST(Url, NormalisesSchemeHostAndPortAsTheWebViewDoes) {
  // The cases show several rules. Scheme and host are lower-cased, and a default port is dropped
  // only for its own scheme. A percent-encoded host is decoded, and a non-ASCII host becomes
  // punycode. IPv6 is shortened by its longest zero run but not at a single zero. A trailing dot
  // is kept, and user info stays in the serialisation.
  const std::vector<Normalised> cases = {
      {"HTTPS://App.Example.COM/Path?Q=A#F", "https", "app.example.com", std::nullopt,
       "https://app.example.com/Path?Q=A#F"},
      {"https://example.com:443", "https", "example.com", std::nullopt, "https://example.com/"},
      {"http://example.com:80/", "http", "example.com", std::nullopt, "http://example.com/"},
      {"https://example.com:80/", "https", "example.com", 80, "https://example.com:80/"},
      {"http://example.com:443/", "http", "example.com", 443, "http://example.com:443/"},
      {"https://app%2Eexample.com/", "https", "app.example.com", std::nullopt, "https://app.example.com/"},
      {"https://B\xC3\x9C"
       "CHER.example/",
       "https", "xn--bcher-kva.example", std::nullopt, "https://xn--bcher-kva.example/"},
      {"https://[::1]:8443/x", "https", "::1", 8443, "https://[::1]:8443/x"},
      {"https://[0:0:0:0:0:0:0:1]/", "https", "::1", std::nullopt, "https://[::1]/"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https", "2001:db8::1:0:0:1", std::nullopt, "https://[2001:db8::1:0:0:1]/"},
      {"https://[::FFFF:7F00:1]/", "https", "::ffff:7f00:1", std::nullopt, "https://[::ffff:7f00:1]/"},
      {"https://[1:0:0:2:0:0:0:3]/", "https", "1:0:0:2::3", std::nullopt, "https://[1:0:0:2::3]/"},
      {"https://[1:2:3:4:5:6:7:0]/", "https", "1:2:3:4:5:6:7:0", std::nullopt, "https://[1:2:3:4:5:6:7:0]/"},
      {"https://example.com./", "https", "example.com.", std::nullopt, "https://example.com./"},
      {"https://user@example.org/", "https", "example.org", std::nullopt, "https://user@example.org/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->str(), c.serialised);
  }
}

TEST(Url, RefusesWhatIsNoAbsoluteAddress) {
  // Refused: relative texts, a port above 65535, a zone identifier, two "::" in one address, and
  // hosts that are empty, hold a space or have percent escapes that are malformed or decode to a
  // forbidden character. Also refused: a non-digit port, a newline, and schemes that start with a
  // digit or are empty.
  for (std::string text :
       {"", "index.html", "/a/b", "//example.com/", "https://example.com:99999/", "https://[fe80::1%25eth0]/",
        "https://[::1::2]/",
        // Schemes with hosts, without one the web view would load.
        "https://", "https:foo", "https://:443/", "https://user@/", "https://a b/", "https://%zz/", "https://a%/",
        "https://a%2520b/", "https://x.y:8o/", "https://x.y/\nline", "1https://x.y/", ":x"}) {
    EXPECT_FALSE(Url::parse(text).has_value()) << text;
  }
  // A scheme with no host part still parses; has_host tells the two kinds apart.
  auto blank = Url::parse("about:blank");
  ASSERT_TRUE(blank.has_value());
  EXPECT_FALSE(blank->has_host());
}

}  // namespace
}  // namespace minro::platform
