// Literal IP addresses as printers' ports and hosts write them: dotted IPv4 without leading
// zeros, and the IPv6 text form of RFC 4291 section 2.2 (at most one "::", an optional
// dotted IPv4 tail). The whole text must be the address: no brackets, zone, prefix or port.
// A web address reads more forms of IPv4 than these ("127.1", "0x7f.0.0.1"): that is the
// URL's own host grammar (url_host.hpp), which a port name does not follow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace minro::platform {

struct IpAddress {
  enum class Family { v4, v6 } family;
  std::array<std::uint8_t, 16> bytes;  // v4: the first 4 are used
};

std::optional<IpAddress> parse_ip_literal(std::string_view text);
std::optional<IpAddress> parse_ipv4_literal(std::string_view text);
std::optional<IpAddress> parse_ipv6_literal(std::string_view text);

// The address as a web address writes its host: IPv4 in dotted decimal; IPv6 in lower-case
// hex without leading zeros, the first longest run of two or more zero groups written "::",
// without brackets and without a dotted tail ("::ffff:102:304").
std::string ip_address_text(const IpAddress& address);

// 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6 (::ffff:127.x.y.z).
bool is_loopback(const IpAddress& address);

}  // namespace minro::platform
