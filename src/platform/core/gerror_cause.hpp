// A GError as an ErrorCause: its domain (the quark's string) and code, so a log line names
// the enum to look the code up in (g-io-error-quark 1 is G_IO_ERROR_NOT_FOUND).
#pragma once

#include <glib.h>

#include <string>

#include "platform/core/result.hpp"

namespace minro::platform {

inline ErrorCause gerror_cause(const GError& error) {
  const char* domain = g_quark_to_string(error.domain);
  return ErrorCause{ErrorCause::Source::glib, error.code, domain != nullptr ? domain : "", {}};
}

// The GError's own message, its domain and code as the cause.
inline Error gerror_failure(const GError& error) {
  return Error{error.message != nullptr ? error.message : "", ErrorKind::platform, gerror_cause(error)};
}

}  // namespace minro::platform
