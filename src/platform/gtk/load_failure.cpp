/*
 * Turns a failed main-frame load into words for the user plus the library's own message, or into
 * nothing when the load was only replaced. load_failure first drops the three cases of
 * cancellation, policy interruption and plugin takeover. It then picks one reason by error domain,
 * in a fixed order: reported certificate flags or a TLS domain come first, then the resolver, GIO
 * socket errors through io_reason, WebKit policy errors, and a generic sentence for anything else.
 */
#include "platform/gtk/load_failure.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <utility>

namespace minro::platform::gtk {

namespace {

// The first flag set in this table's order wins: flags EXPIRED|UNKNOWN_CA give "has expired …",
// because expiry is listed before the unknown authority. With no flags, or with only flags outside
// the six listed, the reason stays "cannot be trusted".
std::string certificate_reason(std::optional<GTlsCertificateFlags> flags) {
  // The most telling problem first: a clock that is wrong shows as "not yet valid".
  static constexpr std::array<std::pair<GTlsCertificateFlags, const char*>, 6> problems = {{
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "is not valid yet (is this computer's date right?)"},
      {G_TLS_CERTIFICATE_EXPIRED, "has expired (is this computer's date right?)"},
      {G_TLS_CERTIFICATE_REVOKED, "has been revoked"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "was made out for another server"},
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "is not signed by an authority this computer trusts"},
      {G_TLS_CERTIFICATE_INSECURE, "uses insecure cryptography"},
  }};
  std::string why = "cannot be trusted";
  if (flags) {
    for (const auto& [flag, words] : problems) {
      if ((*flags & flag) != 0) {
        why = words;
        break;
      }
    }
  }
  return "The server's certificate " + why +
         ", so no safe connection could be made. A network that intercepts secure connections "
         "(a captive portal, a filtering proxy) can cause this.";
}

// Codes not listed here, such as G_IO_ERROR_FAILED, get the generic last sentence.
std::string io_reason(gint code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return "The server refused the connection. It may be down or under maintenance.";
    case G_IO_ERROR_TIMED_OUT:
      return "The server did not answer in time. The network or the server may be slow or down.";
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE:
      return "The server cannot be reached from this network. Check that the computer is connected.";
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED: return "The connection to the server was cut off.";
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return "The network's proxy did not let the connection through.";
    default: return "The connection to the server failed.";
  }
}

}  // namespace

std::optional<LoadFailure> load_failure(const GError& error, std::optional<GTlsCertificateFlags> tls_errors) {
  const GQuark domain = error.domain;
  const gint code = error.code;
  if ((domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
      (domain == WEBKIT_POLICY_ERROR && code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      (domain == WEBKIT_PLUGIN_ERROR && code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
    return std::nullopt;
  }

  std::string reason;
  // Reported certificate flags take precedence over the error's own domain, so an IO or WebKit
  // network error that came with flags still reads as a certificate problem. A G_TLS_ERROR without
  // flags gets the generic "cannot be trusted" wording.
  if (tls_errors || domain == G_TLS_ERROR) {
    reason = certificate_reason(tls_errors);
  } else if (domain == G_RESOLVER_ERROR) {
    reason = "The server's name could not be found. The computer may not be connected to the internet.";
  } else if (domain == G_IO_ERROR) {
    reason = io_reason(code);
  } else if (domain == WEBKIT_POLICY_ERROR) {
    reason = "The server sent something that cannot be shown as a page.";
  } else {
    reason = "The page could not be loaded.";
  }
  // A null library message becomes empty details rather than a null string.
  return LoadFailure{std::move(reason), error.message != nullptr ? error.message : ""};
}

}  // namespace minro::platform::gtk
