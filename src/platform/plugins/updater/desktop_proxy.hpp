// The proxy the desktop names for an address, for libcurl. The web view connects the way
// GIO's default proxy resolver says (the desktop's proxy settings in a GNOME session;
// elsewhere libproxy, which reads the environment and other desktops' settings), and the
// updater's requests must take the same way, or behind a proxy the page loads while the
// update check fails. libcurl on its own reads only the *_proxy environment variables.
#pragma once

#include <span>
#include <string>

#include "platform/core/result.hpp"

namespace minro::platform {

// What libcurl takes as its proxy for `url`: "" for a direct connection.
Result<std::string> desktop_proxy_for(const std::string& url);

// GIO's answer (proxy addresses in order of preference, "direct://" for none) in
// libcurl's terms: the first entry libcurl can use.
//   direct://          -> ""
//   http://, https://  -> as they are (an HTTP or a TLS proxy)
//   socks5://, socks:// -> socks5h:// (the proxy resolves the host name, as GIO's SOCKS5 does)
//   socks4a://, socks4:// -> as they are
Result<std::string> curl_proxy_from(std::span<const std::string> answers);

}  // namespace minro::platform
