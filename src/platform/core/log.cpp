#include "platform/core/log.hpp"

#include <string>

#include <glib.h>

namespace minro::platform::log {

namespace {

void write(GLogLevelFlags level, std::string_view message) {
  // GLib's fields want NUL-terminated texts; the message is one field, never a format.
  const std::string text(message);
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

}  // namespace minro::platform::log
