// Why the window's page could not be loaded, in words for the person in front of it. The
// errors are those WebKitGTK reports for the main frame: GIO's resolver, socket and TLS
// errors come through with their own domain and code; WebKit adds its network and policy
// errors.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace minro::platform::gtk {

struct LoadFailure {
  std::string reason;   // plain words: what happened and what the user may do
  std::string details;  // the library's own message, for whoever helps them
};

// Nothing when the load did not fail but was replaced or taken over: a newer load cancelled
// it, the navigation policy stopped it, or the response became a download or media load.
// `tls_errors` are the certificate problems WebKit reported for this load, if any.
std::optional<LoadFailure> load_failure(const GError& error, std::optional<GTlsCertificateFlags> tls_errors);

}  // namespace minro::platform::gtk
