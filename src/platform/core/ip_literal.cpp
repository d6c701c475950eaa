/*
 * Parses literal IPv4 and IPv6 text into a 16-byte IpAddress and writes addresses back as text.
 * IPv6 text is split at its single "::" into head and tail group lists; the head fills from the
 * front, the tail is right-aligned, and the gap stays zero. The text form finds the first longest
 * zero run to shorten, and `is_loopback` tests the parsed bytes.
 */
#include "platform/core/ip_literal.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace minro::platform {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One to three digits, no leading zero, at most 255.
std::optional<std::uint8_t> parse_octet(std::string_view text) {
  // "0" is accepted, "01" is rejected for its leading zero, and "256" is rejected by the range
  // check after the loop.
  if (text.empty() || text.size() > 3) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<std::uint16_t> parse_group(std::string_view text) {
  // Leading zeros are allowed ("0001"), and four hex digits can never exceed 0xFFFF, so the cast
  // loses nothing.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    int digit = hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

// The ":"-separated groups of one side of "::" (empty text: no group). The last piece may
// be a dotted IPv4 address (two groups) when `ipv4_tail` allows it.
bool parse_groups(std::string_view text, bool ipv4_tail, std::vector<std::uint16_t>& groups) {
  if (text.empty()) return true;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = text.find(':', start);
    // With no colon the length is npos, which takes the rest of the text as the last piece.
    std::string_view piece = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    bool last = colon == std::string_view::npos;
    if (last && ipv4_tail && piece.find('.') != std::string_view::npos) {
      auto v4 = parse_ipv4_literal(piece);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>(v4->bytes[0] << 8 | v4->bytes[1]));
      groups.push_back(static_cast<std::uint16_t>(v4->bytes[2] << 8 | v4->bytes[3]));
      return true;
    }
    auto group = parse_group(piece);
    if (!group) return false;
    groups.push_back(*group);
    if (last) return true;
    start = colon + 1;
  }
}

}  // namespace

std::optional<IpAddress> parse_ipv4_literal(std::string_view text) {
  IpAddress address{IpAddress::Family::v4, {}};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t dot = text.find('.', start);
    // The first three octets must end at a dot and the fourth must not: "1.2.3" fails at the third
    // octet, and "1.2.3.4.5" fails at the fourth, which still finds a dot.
    if ((i < 3) == (dot == std::string_view::npos)) return std::nullopt;
    auto octet = parse_octet(text.substr(start, i < 3 ? dot - start : std::string_view::npos));
    if (!octet) return std::nullopt;
    address.bytes[static_cast<std::size_t>(i)] = *octet;
    // After the fourth octet `dot` is npos and `start` wraps, but the loop ends before `start` is
    // read again.
    start = dot + 1;
  }
  return address;
}

std::optional<IpAddress> parse_ipv6_literal(std::string_view text) {
  std::size_t gap = text.find("::");
  std::vector<std::uint16_t> head, tail;
  if (gap == std::string_view::npos) {
    // Without "::" there must be exactly eight groups, a dotted tail counting as two; empty text
    // gives no groups and fails.
    if (!parse_groups(text, true, head) || head.size() != 8) return std::nullopt;
  } else {
    // The second search starts one character after the first "::", so ":::" is rejected because it
    // contains "::" twice.
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    // The head may not end in a dotted address, and an empty head piece fails: ":1::2" is rejected
    // because its first piece is empty.
    if (!parse_groups(text.substr(0, gap), false, head)) return std::nullopt;
    if (!parse_groups(text.substr(gap + 2), true, tail)) return std::nullopt;
    // "::" stands for at least one group of zeros.
    if (head.size() + tail.size() > 7) return std::nullopt;
  }
  IpAddress address{IpAddress::Family::v6, {}};
  auto put = [&](std::size_t index, std::uint16_t group) {
    address.bytes[2 * index] = static_cast<std::uint8_t>(group >> 8);
    address.bytes[2 * index + 1] = static_cast<std::uint8_t>(group & 0xFF);
  };
  for (std::size_t i = 0; i < head.size(); ++i) put(i, head[i]);
  // The tail is right-aligned: "1::2" puts 1 in group 0 and 2 in group 7, leaving zeros between.
  for (std::size_t i = 0; i < tail.size(); ++i) put(8 - tail.size() + i, tail[i]);
  return address;
}

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
  // IPv4 is tried first; a dotted text alone never makes the eight groups IPv6 needs.
  if (auto v4 = parse_ipv4_literal(text)) return v4;
  return parse_ipv6_literal(text);
}

std::string ip_address_text(const IpAddress& address) {
  const auto& b = address.bytes;
  if (address.family == IpAddress::Family::v4) return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(b[2 * i] << 8 | b[2 * i + 1]);
  // A run_start of 8 means no run to shorten; single zero groups are never shortened, and the
  // strict comparison keeps the first of two equally long runs.
  std::size_t run_start = 8, run_length = 0;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > run_length && j - i >= 2) {
      run_start = i;
      run_length = j - i;
    }
    // The scan jumps past a run of zeros, or moves one step when the group is not zero.
    i = j == i ? i + 1 : j;
  }
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    // For groups 1,0,0,0,0,0,0,2 the run starts at 1 with length 6: "1:" then ":" then a jump to
    // the last group gives "1::2"; all zeros give "::".
    if (i == run_start) {
      text += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    text += fmt::format("{:x}", groups[i]);
    if (i != 7) text += ':';
  }
  return text;
}

bool is_loopback(const IpAddress& address) {
  if (address.family == IpAddress::Family::v4) return address.bytes[0] == 127;
  // Only ::1 matches the full table; the mapped form needs ten zero bytes, then two 0xff bytes,
  // then 127.
  static constexpr std::array<std::uint8_t, 16> loopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr std::array<std::uint8_t, 12> mapped_v4{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (address.bytes == loopback6) return true;
  return std::equal(mapped_v4.begin(), mapped_v4.end(), address.bytes.begin()) && address.bytes[12] == 127;
}

}  // namespace minro::platform
