#include "platform/core/url_host.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/ascii_case.hpp"
#include "platform/core/glib_ptr.hpp"

namespace minro::platform {
namespace {

// A byte that no host may hold: controls, space, and the characters that end or split an
// authority.
bool is_forbidden_in_host(unsigned char c) {
  return c <= 0x20 || c == 0x7f ||
         std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

// ".", and the ideographic, full-width and half-width full stops, which international names
// use as dots.
constexpr std::array<std::string_view, 4> label_separators = {".", "\u3002", "\uFF0E", "\uFF61"};

// A name as the web view reads it: percent-escapes decoded, an international name in its
// ASCII form, letters in lower case. Nothing for a host the web view would refuse: one that
// holds a forbidden byte, written so or once in its ASCII form (full-width U+FF0F is "/").
std::optional<std::string> name_text(std::string_view written) {
  std::string decoded;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '%') {
      decoded += written[i];
      continue;
    }
    const int high = i + 2 < written.size() ? g_ascii_xdigit_value(written[i + 1]) : -1;
    const int low = i + 2 < written.size() ? g_ascii_xdigit_value(written[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (std::ranges::any_of(decoded, [](unsigned char c) { return is_forbidden_in_host(c); })) return std::nullopt;
  if (std::ranges::any_of(decoded, [](unsigned char c) { return c >= 0x80; })) {
    // Text that is not UTF-8 is no name (GLib would hand it back as it is).
    if (!g_utf8_validate(decoded.data(), static_cast<gssize>(decoded.size()), nullptr)) return std::nullopt;
    GCharPtr converted(g_hostname_to_ascii(decoded.c_str()));
    if (!converted) return std::nullopt;
    // GLib drops one trailing label separator, which the web view keeps as a ".".
    const bool trailing_dot = std::ranges::any_of(label_separators, [&](auto dot) { return decoded.ends_with(dot); });
    decoded = converted.get();
    if (trailing_dot) decoded += '.';
    if (decoded.empty()) return std::nullopt;  // nothing but characters that map to nothing
    if (std::ranges::any_of(decoded, [](unsigned char c) { return c >= 0x80 || is_forbidden_in_host(c); })) {
      return std::nullopt;
    }
  }
  return ascii_lower(decoded);
}

// The labels of a host, a last empty one (a trailing dot) left out.
std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  for (std::size_t start = 0;;) {
    const auto dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  return labels;
}

// One number of an IPv4 host: decimal, octal after a leading "0", hex after "0x" (nothing
// after "0x" is 0). Values beyond 32 bits read as 2^32, which no position allows.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  constexpr std::uint64_t too_large = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = g_ascii_xdigit_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = std::min(too_large, value * radix + static_cast<unsigned>(digit));
  }
  return value;
}

// The host names an IPv4 address when its last label is a number.
bool ends_in_a_number(const std::vector<std::string_view>& labels) {
  const std::string_view last = labels.back();
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

// One to four numbers; all but the last are bytes, the last fills the remaining bytes.
std::optional<IpAddress> ipv4_host(const std::vector<std::string_view>& labels) {
  if (labels.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view label : labels) {
    auto number = ipv4_number(label);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  const std::size_t bytes_left = 5 - numbers.size();
  if (numbers.back() >> (8 * bytes_left) != 0) return std::nullopt;
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
    value |= numbers[i] << (8 * (3 - i));
  }
  IpAddress address{IpAddress::Family::v4, {}};
  for (std::size_t i = 0; i < 4; ++i) address.bytes[i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
  return address;
}

}  // namespace

std::optional<UrlHost> read_url_host(std::string_view written, bool special) {
  if (written.starts_with('[')) {
    if (written.size() < 2 || !written.ends_with(']')) return std::nullopt;
    auto v6 = parse_ipv6_literal(written.substr(1, written.size() - 2));
    if (!v6) return std::nullopt;
    return UrlHost{ip_address_text(*v6), v6};
  }
  auto name = name_text(written);
  if (!name) return std::nullopt;
  if (special) {
    const auto labels = labels_of(*name);
    if (ends_in_a_number(labels)) {
      auto v4 = ipv4_host(labels);
      if (!v4) return std::nullopt;
      return UrlHost{ip_address_text(*v4), v4};
    }
  }
  return UrlHost{std::move(*name), std::nullopt};
}

}  // namespace minro::platform
