// Literal IP addresses as printers' ports and hosts write them: dotted IPv4 without leading
// zeros, and the IPv6 text form of RFC 4291 section 2.2 (at most one "::", an optional
// dotted IPv4 tail). The whole text must be the address: no brackets, zone, prefix or port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace minro::platform {

struct IpAddress {
  enum class Family { v4, v6 } family;
  std::array<std::uint8_t, 16> bytes;  // v4: the first 4 are used
};

std::optional<IpAddress> parse_ip_literal(std::string_view text);
std::optional<IpAddress> parse_ipv4_literal(std::string_view text);
std::optional<IpAddress> parse_ipv6_literal(std::string_view text);

// 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6 (::ffff:127.x.y.z).
bool is_loopback(const IpAddress& address);

}  // namespace minro::platform
