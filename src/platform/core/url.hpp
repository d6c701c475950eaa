// Absolute URLs as the program reads them: the way the web view serialises addresses, and
// normalised as it normalises them (scheme and host in lower case, the scheme's default
// port dropped). Navigation policy and the permission check both read URLs through this
// one type, so they always agree with each other and with the web view on what an
// address is and which host it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/ip_literal.hpp"

namespace minro::platform {

class Url {
 public:
  // Nothing when the text is not an absolute URL, or names a host the web view would not
  // load (a scheme with hosts but none given, a lone "%" or a space in the host).
  static std::optional<Url> parse(std::string_view text);

  const std::string& scheme() const { return scheme_; }
  bool has_host() const { return host_.has_value(); }
  // The host as serialised (url_host.hpp): a domain in lower case (percent-escapes decoded,
  // an international name in its ASCII form); an IPv4 address in dotted decimal whatever
  // form it was written in ("127.1" is "127.0.0.1"); an IPv6 literal without brackets, in
  // its shortest lower-case form ("::1"). A URL whose host is no address the web view
  // would load (a zone identifier, "1.2.3.256") does not parse.
  const std::string& host() const;
  // The address the host is, when it is an IP address.
  const std::optional<IpAddress>& host_address() const { return host_address_; }
  // The explicit port, or nothing for the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  // The port, with the scheme's default filled in (nothing when the scheme has none).
  std::optional<std::uint16_t> port_or_default() const;
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  // The whole normalised address.
  const std::string& str() const { return serialized_; }

  static std::optional<std::uint16_t> default_port(std::string_view scheme);

 private:
  std::string scheme_;
  std::optional<std::string> host_;
  std::optional<IpAddress> host_address_;
  std::optional<std::uint16_t> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string serialized_;
};

}  // namespace minro::platform
