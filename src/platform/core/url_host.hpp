// A web address's host, read the way the web view reads hosts (the URL Standard's host
// parser, which WebKit follows): the one answer to "is this host an IP address" for
// everything that reads page addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/ip_literal.hpp"

namespace minro::platform {

struct UrlHost {
  // As the web view serialises it: a name percent-decoded, in its ASCII form and in lower
  // case; an address in its one text form (ip_address_text), IPv6 without brackets.
  std::string text;
  // Set exactly when the host is an IP address.
  std::optional<IpAddress> address;
};

// `written` is the host as the address writes it (an IPv6 literal in its brackets).
// `special`: the scheme has hosts of its own (http, https, ws, wss, ftp, file); there a host
// whose last label is a number is an IPv4 address in any of the forms URLs allow ("127.1",
// "0x7f.0.0.1", "017.0.0.1", a trailing dot), or no host at all ("foo.123",
// "1.2.3.256"). In other schemes only a bracketed IPv6 literal is an address. Nothing when
// the web view would not load the address (a zone identifier, a lone "%", a space).
std::optional<UrlHost> read_url_host(std::string_view written, bool special);

}  // namespace minro::platform
