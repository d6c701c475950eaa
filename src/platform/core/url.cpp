#include "platform/core/url.hpp"

#include <algorithm>

#include "platform/core/ascii_case.hpp"
#include "platform/core/url_host.hpp"

namespace minro::platform {

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::port_or_default() const { return port_ ? port_ : default_port(scheme_); }

const std::string& Url::host() const {
  static const std::string empty;
  return host_ ? *host_ : empty;
}

namespace {

bool is_special(std::string_view scheme) { return Url::default_port(scheme).has_value() || scheme == "file"; }

std::optional<std::uint16_t> read_port(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// The address is read the way the web view serialises it rather than by the strict grammar
// of RFC 3986: the web view keeps a lone "%" (`?q=50%` after history.replaceState), spaces
// in a `tel:` number and other text a strict parser refuses, and a page at such an address
// must still be checked by its real host. Only the scheme and the authority are
// interpreted; path, query and fragment are kept byte for byte, as the web view wrote them.
std::optional<Url> Url::parse(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return std::nullopt;  // the web view never writes one
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto scheme_char = [](char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? alpha : alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  };
  for (std::size_t i = 0; i < colon; ++i) {
    if (!scheme_char(text[i], i == 0)) return std::nullopt;
  }
  Url url;
  url.scheme_ = ascii_lower(text.substr(0, colon));
  const bool special = is_special(url.scheme_);
  std::string_view rest = text.substr(colon + 1);

  // In the schemes with a host the web view also ends the authority at a backslash.
  const std::string_view authority_end = special ? "/?#\\" : "/?#";
  std::optional<std::string_view> userinfo;
  bool has_authority = false;
  if (rest.starts_with("//")) {
    has_authority = true;
    rest.remove_prefix(2);
    const auto end = std::min(rest.find_first_of(authority_end), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::optional<std::string_view> port;
    if (authority.starts_with('[')) {
      const auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        port = after.substr(1);
      }
    } else if (auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    if (!host.empty()) {
      auto read = read_url_host(host, special);
      if (!read) return std::nullopt;
      url.host_ = std::move(read->text);
      url.host_address_ = read->address;
    }
    if (port && !port->empty()) {
      auto number = read_port(*port);
      if (!number) return std::nullopt;
      if (default_port(url.scheme_) != *number) url.port_ = *number;
    }
  }
  // What truly has no host cannot be checked: "https:x", "https://", "https://:443/".
  if (special && url.scheme_ != "file" && !url.host_) return std::nullopt;

  const auto path_end = std::min(rest.find_first_of("?#"), rest.size());
  url.path_ = std::string(rest.substr(0, path_end));
  if (special && has_authority && url.path_.empty()) url.path_ = "/";
  rest.remove_prefix(path_end);
  if (rest.starts_with('?')) {
    const auto query_end = std::min(rest.find('#'), rest.size());
    url.query_ = std::string(rest.substr(1, query_end - 1));
    rest.remove_prefix(query_end);
  }
  if (rest.starts_with('#')) url.fragment_ = std::string(rest.substr(1));

  std::string s = url.scheme_ + ":";
  if (has_authority) {
    s += "//";
    if (userinfo) s += std::string(*userinfo) + "@";
    if (url.host_) s += url.host_->find(':') != std::string::npos ? "[" + *url.host_ + "]" : *url.host_;
    if (url.port_) s += ":" + std::to_string(*url.port_);
  }
  s += url.path_;
  if (url.query_) s += "?" + *url.query_;
  if (url.fragment_) s += "#" + *url.fragment_;
  url.serialized_ = std::move(s);
  return url;
}

}  // namespace minro::platform
