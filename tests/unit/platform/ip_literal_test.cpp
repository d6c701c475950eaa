#include "platform/core/ip_literal.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace minro::platform {
namespace {

TEST(IpLiteral, AcceptsAndRejectsTheTextForms) {
  struct Case {
    const char* text;
    bool v4;
    bool v6;
  };
  const Case cases[] = {
      {"0.0.0.0", true, false},
      {"192.168.1.50", true, false},
      {"255.255.255.255", true, false},
      {"10.0.0.1", true, false},
      {"256.1.1.1", false, false},
      {"192.168.001.050", false, false},  // leading zeros
      {"01.2.3.4", false, false},
      {"1.2.3", false, false},
      {"1.2.3.4.", false, false},
      {".1.2.3.4", false, false},
      {"1..2.3", false, false},
      {"1.2.3.4:9100", false, false},
      {"1.2.3.4 ", false, false},
      {"+1.2.3.4", false, false},
      {"1234.1.1.1", false, false},
      {"", false, false},
      {"::", false, true},
      {"::1", false, true},
      {"FE80::1", false, true},
      {"fe80::", false, true},
      {"1:2:3:4:5:6:7:8", false, true},
      {"0001:0002:0003:0004:0005:0006:0007:0008", false, true},
      {"1:2:3:4:5:6:7::", false, true},
      {"::2:3:4:5:6:7:8", false, true},
      {"1::8", false, true},
      {"::ffff:192.168.1.5", false, true},
      {"::192.168.1.5", false, true},
      {"1:2:3:4:5:6:1.2.3.4", false, true},
      {"1:2:3:4:5::1.2.3.4", false, true},
      {"1:2:3:4:5:6:7:8:9", false, false},
      {"1:2:3:4:5:6:7", false, false},
      {"1:2:3:4:5:6:7:8::", false, false},  // "::" must stand for at least one group
      {"::1:2:3:4:5:6:7:8", false, false},
      {"1:2:3:4:5:6:7::8", false, false},
      {"1::2::3", false, false},
      {":::", false, false},
      {":1:2:3:4:5:6:7", false, false},
      {"1:2:3:4:5:6:7:", false, false},
      {"12345::", false, false},
      {"g::1", false, false},
      {"[fe80::1]", false, false},
      {"fe80::1%eth0", false, false},
      {"fe80::1/64", false, false},
      {"::ffff:1.2.3.04", false, false},
      {"1.2.3.4::", false, false},  // the IPv4 tail only at the end
      {"::1.2.3.4:5", false, false},
      {"1:2:3:4:5:6:7:1.2.3.4", false, false},
      {"printer.local", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ipv4_literal(c.text).has_value(), c.v4) << c.text;
    EXPECT_EQ(parse_ipv6_literal(c.text).has_value(), c.v6) << c.text;
    EXPECT_EQ(parse_ip_literal(c.text).has_value(), c.v4 || c.v6) << c.text;
  }
}

TEST(IpLiteral, GivesTheAddressBytes) {
  for (const char* text :
       {"::", "::1", "fe80::1", "1:2:3:4:5:6:7:8", "::ffff:192.168.1.5", "1::8", "abcd:ef01::2345"}) {
    auto parsed = parse_ipv6_literal(text);
    ASSERT_TRUE(parsed) << text;
    unsigned char expected[16];
    ASSERT_EQ(inet_pton(AF_INET6, text, expected), 1) << text;
    EXPECT_EQ(std::memcmp(parsed->bytes.data(), expected, 16), 0) << text;
  }
  auto v4 = parse_ipv4_literal("192.168.1.50");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->family, IpAddress::Family::v4);
  EXPECT_EQ((std::array<std::uint8_t, 4>{v4->bytes[0], v4->bytes[1], v4->bytes[2], v4->bytes[3]}),
            (std::array<std::uint8_t, 4>{192, 168, 1, 50}));
}

TEST(IpLiteral, TellsLoopbackAddresses) {
  for (const char* text : {"127.0.0.1", "127.255.0.9", "::1", "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(is_loopback(*parse_ip_literal(text))) << text;
  }
  for (const char* text :
       {"128.0.0.1", "10.254.254.7", "0.0.0.0", "::", "::2", "::127.0.0.1", "::ffff:10.0.0.1", "fe80::1"}) {
    EXPECT_FALSE(is_loopback(*parse_ip_literal(text))) << text;
  }
}

}  // namespace
}  // namespace minro::platform
