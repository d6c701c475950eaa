/*
 * Sends lines through GLib's structured logging under the program's domain, one text field per
 * line. RepeatedFailure keeps the last failure text under a mutex and logs outside the lock, so a
 * repeat becomes a debug line. `address` rebuilds a loggable address from the parsed URL's scheme,
 * host, port and path.
 */
#include "platform/core/log.hpp"

#include <string>

#include <glib.h>

#include "platform/core/url.hpp"

namespace minro::platform::log {

namespace {

void write(GLogLevelFlags level, std::string_view message) {
  // GLib's fields want NUL-terminated texts; the message is one field, never a format.
  const std::string text(message);
  // The domain field passes its length, while the message uses a NUL-terminated copy; only
  // warnings get priority "4", every other level "7".
  const GLogField fields[] = {
      {"GLIB_DOMAIN", domain.data(), static_cast<gssize>(domain.size())},
      {"MESSAGE", text.c_str(), -1},
      {"PRIORITY", level == G_LOG_LEVEL_WARNING ? "4" : "7", -1},
  };
  g_log_structured_array(level, fields, G_N_ELEMENTS(fields));
}

}  // namespace

void warning(std::string_view message) { write(G_LOG_LEVEL_WARNING, message); }
void debug(std::string_view message) { write(G_LOG_LEVEL_DEBUG, message); }

void RepeatedFailure::failed(std::string_view message) {
  bool repeat = false;
  {
    // The comparison and the update happen under the lock, but the logging happens after it is
    // released.
    std::scoped_lock lock(mutex_);
    repeat = last_ == message;
    if (!repeat) last_ = std::string(message);
  }
  // The same text twice gives a warning and then a debug line ending "(still)"; a different text
  // gives a new warning.
  if (repeat) debug("{} (still)", message);
  else warning(message);
}

void RepeatedFailure::recovered() {
  std::optional<std::string> was;
  {
    std::scoped_lock lock(mutex_);
    // The swap also clears `last_`, so the next failure is a warning.
    was.swap(last_);
  }
  if (was) debug("no longer failing: {}", *was);
}

std::string address(std::string_view uri) {
  auto url = Url::parse(uri);
  if (!url) return "(an address that does not parse)";
  if (!url->has_host()) return url->scheme() + ":";
  std::string out = url->scheme() + "://";
  const bool ipv6 = url->host().find(':') != std::string::npos;
  out += ipv6 ? "[" + url->host() + "]" : url->host();
  if (url->port()) out += ":" + std::to_string(*url->port());
  return out + url->path();
}

}  // namespace minro::platform::log
