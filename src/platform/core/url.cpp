#include "platform/core/url.hpp"

#include <arpa/inet.h>
#include <glib.h>

#include <array>
#include <cstdio>
#include <memory>

namespace minro::platform {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An IPv6 literal as the web view writes it: eight pieces in lower-case hex without leading
// zeros, the first longest run of two or more zero pieces written "::". Nothing for a text
// that is no IPv6 address (zone identifiers included, which web addresses do not allow).
std::optional<std::string> canonical_ipv6(const std::string& literal) {
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET6, literal.c_str(), bytes.data()) != 1) return std::nullopt;
  std::array<unsigned, 8> pieces{};
  for (std::size_t i = 0; i < 8; ++i) pieces[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  std::size_t run_start = 8, run_length = 0;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > run_length && j - i >= 2) {
      run_start = i;
      run_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == run_start) {
      out += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    char piece[8];
    std::snprintf(piece, sizeof piece, "%x", pieces[i]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

const std::string& Url::host() const {
  static const std::string empty;
  return host_ ? *host_ : empty;
}

std::optional<Url> Url::parse(std::string_view text) {
  std::string owned(text);
  GError* error = nullptr;
  std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(
      owned.c_str(),
      static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), &error));
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  Url url;
  url.scheme_ = ascii_lower(g_uri_get_scheme(uri.get()));
  // GLib has already decoded percent-escapes in the host and turned an international
  // name into its ASCII form; case and IPv6 spelling are left to us.
  if (const char* host = g_uri_get_host(uri.get()); host != nullptr && *host != '\0') {
    if (std::string_view(host).find(':') != std::string_view::npos) {  // only a bracketed literal has one
      auto ipv6 = canonical_ipv6(host);
      if (!ipv6) return std::nullopt;
      url.host_ = std::move(*ipv6);
    } else {
      url.host_ = ascii_lower(host);
    }
  }
  if (int port = g_uri_get_port(uri.get()); port >= 0 && port <= 65535) {
    auto p = static_cast<std::uint16_t>(port);
    if (default_port(url.scheme_) != p) url.port_ = p;
  }
  url.path_ = g_uri_get_path(uri.get());
  if (const char* q = g_uri_get_query(uri.get())) url.query_ = q;
  if (const char* f = g_uri_get_fragment(uri.get())) url.fragment_ = f;

  std::string s = url.scheme_ + ":";
  if (url.host_) {
    s += "//";
    if (const char* user = g_uri_get_userinfo(uri.get())) s += std::string(user) + "@";
    s += url.host_->find(':') != std::string::npos ? "[" + *url.host_ + "]" : *url.host_;
    if (url.port_) s += ":" + std::to_string(*url.port_);
  }
  s += url.path_;
  if (url.query_) s += "?" + *url.query_;
  if (url.fragment_) s += "#" + *url.fragment_;
  url.serialized_ = std::move(s);
  return url;
}

}  // namespace minro::platform
