/*
 * Turns errors and their causes into log text and builds errno-based errors. describe() appends
 * the source's code and name to the message, and within() prefixes context while keeping the kind
 * and cause.
 */
#include "platform/core/result.hpp"

#include <system_error>

#include <fmt/format.h>

namespace minro::platform {

std::string ErrorCause::describe() const {
  std::string code_text;
  switch (source) {
    case Source::system: code_text = fmt::format("errno {}", code); break;
    // Written as the IPP status registry writes them.
    case Source::cups: code_text = fmt::format("CUPS status 0x{:04x}", code); break;
    case Source::glib: code_text = fmt::format("GError {} {}", domain, code); break;
    case Source::resolver: code_text = fmt::format("getaddrinfo {}", code); break;
    case Source::curl: code_text = fmt::format("curl code {}", code); break;
    case Source::x11: code_text = fmt::format("X error {}", code); break;
  }
  // The source's own name follows the code only when one was given.
  return name.empty() ? code_text : fmt::format("{} {}", code_text, name);
}

// Without a cause, the message is returned unchanged.
std::string Error::describe() const { return cause ? fmt::format("{} ({})", message, cause->describe()) : message; }

Error Error::within(std::string_view context) const {
  return Error{fmt::format("{}: {}", context, message), kind, cause};
}

ErrorCause errno_cause(int code) { return ErrorCause{ErrorCause::Source::system, code, {}, {}}; }

Error errno_error(std::string_view what, int code) {
  // The system category's words are strerror's, without its shared buffer.
  return Error{fmt::format("{}: {}", what, std::system_category().message(code)), ErrorKind::platform,
               errno_cause(code)};
}

}  // namespace minro::platform
