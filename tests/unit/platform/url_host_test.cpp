// Hosts read the way the web view reads them: each expectation below is what WebKitGTK 2.50
// gives back for `new URL(...)` (refused: it throws). Beside it, what the printers' grammar
// of literal addresses says of the same text as a port name writes it: a port name is not
// an address, so "192.168.001.050" is an address for the web view and none for a printer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/ip_literal.hpp"
#include "platform/core/url.hpp"

namespace minro::platform {
namespace {

struct HostCase {
  std::string scheme;
  std::string written;  // the host as the address writes it
  bool printer_literal;
  std::optional<std::string> web_view_host;  // nothing: the web view refuses the address
  bool ip = false;
};

std::vector<HostCase> cases() {
  const auto refused = std::nullopt;
  const bool ip = true;
  return {
      // Zone identifiers are no part of a web address.
      {"https", "fe80::1%eth0", false, refused},
      {"https", "[fe80::1%25eth0]", false, refused},
      // IPv6 only in brackets, written short and in lower case.
      {"https", "[::1]", false, "::1", ip},
      {"https", "::1", true, refused},
      {"https", "[::ffff:1.2.3.4]", false, "::ffff:102:304", ip},
      {"https", "::ffff:1.2.3.4", true, refused},
      {"https", "[2001:DB8::A]", false, "2001:db8::a", ip},
      {"https", "[1::2:3:4:5:6:7:8]", false, refused},
      // IPv4 in every form the web view reads as one, written in dotted decimal.
      {"https", "1.2.3.4", true, "1.2.3.4", ip},
      {"https", "1.2.3", false, "1.2.0.3", ip},
      {"https", "127.1", false, "127.0.0.1", ip},
      {"https", "0x7f.0.0.1", false, "127.0.0.1", ip},
      {"https", "0XFF.1", false, "255.0.0.1", ip},
      {"https", "01.02.03.04", false, "1.2.3.4", ip},
      {"https", "192.168.001.050", false, "192.168.1.40", ip},
      {"https", "4294967295", false, "255.255.255.255", ip},
      {"https", "0x", false, "0.0.0.0", ip},
      {"https", "1.2.3.4.", false, "1.2.3.4", ip},
      {"https", "%31.2.3.4", false, "1.2.3.4", ip},
      {"https", "\uFF11.\uFF12.\uFF13.\uFF14", false, "1.2.3.4", ip},  // full-width digits
      {"http", "127.1", false, "127.0.0.1", ip},
      // A host whose last label is a number must be an address.
      {"https", "4294967296", false, refused},
      {"https", "1.2.3.256", false, refused},
      {"https", "09.1.1.1", false, refused},
      {"https", "1.2.3.4.5", false, refused},
      {"https", "foo.123", false, refused},
      // Characters that split an authority, full-width ones too once in their ASCII form.
      {"https", "a%2Fb", false, refused},
      {"https", "a\uFF0Fb", false, refused},    // full-width "/"
      {"https", "1.2.\uFF3C", false, refused},  // full-width "\\"
      {"https", "a\uFF0541", false, refused},   // full-width "%"
      {"https", "\u00AD", false, refused},      // a soft hyphen, which maps to nothing
      {"https", "a\x80", false, refused},       // not UTF-8
      // Names.
      {"https", "1.2.3.4..", false, "1.2.3.4.."},
      {"https", "b\u00FCcher.example\uFF0E", false, "xn--bcher-kva.example."},
      {"https", "b\u00FCcher..", false, "xn--bcher-kva.."},
      {"https", "\uFF0E", false, "."},
      {"https", "123.foo", false, "123.foo"},
      {"https", "1.2.3.4e", false, "1.2.3.4e"},
      // Schemes without hosts of their own read only bracketed IPv6; other hosts are text.
      {"ipp", "127.1", false, "127.1"},
      {"usb", "0x7f.1", false, "0x7f.1"},
      {"ipp", "[::1]", false, "::1", ip},
  };
}

TEST(UrlHost, ReadsHostsAsTheWebViewDoes) {
  for (const auto& c : cases()) {
    const std::string address = c.scheme + "://" + c.written + "/";
    SCOPED_TRACE(address);
    EXPECT_EQ(parse_ip_literal(c.written).has_value(), c.printer_literal);
    auto url = Url::parse(address);
    EXPECT_EQ(url.has_value(), c.web_view_host.has_value());
    if (!url || !c.web_view_host) continue;
    EXPECT_EQ(url->host(), *c.web_view_host);
    EXPECT_EQ(url->host_address().has_value(), c.ip);
  }
}

}  // namespace
}  // namespace minro::platform
