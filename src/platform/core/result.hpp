// Results are values: every fallible platform operation answers a value or an Error.
//
// An Error's `message` is the text callers pass on, to the page among others, and it says the
// same whatever the platform underneath reported. The platform's own code for a failure is
// kept apart in `cause`; `describe()` adds it for the log, where an administrator can look it
// up in the documentation of the library or system call that gave it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace minro::platform {

// What callers tell apart.
enum class ErrorKind {
  failed,         // could not be done, with nothing more particular to say
  invalid_input,  // what was handed in (arguments, a setting, a feed, a signature) does not hold
  not_found,      // what was named (an update handle, a window) is not there
  unavailable,    // what is wanted cannot be used here or now: a queue that is gone or takes no jobs, no display
  platform,       // a call into the system or a library failed; the cause says which and its code
};

// A failure in the terms of the source that reported it.
struct ErrorCause {
  enum class Source {
    system,    // an errno value
    cups,      // a CUPS ipp_status_t
    glib,      // a GError: its domain and code
    resolver,  // a getaddrinfo EAI_* code
    curl,      // a CURLcode
    x11,       // an X protocol error code
  };
  Source source = Source::system;
  long code = 0;
  std::string domain;  // a GError's domain, the string of its quark; empty for the other sources
  std::string name;    // the source's own name for the code, where it has one ("client-error-not-found")

  // "errno 13", "CUPS status 0x0401 client-error-not-found", "GError g-io-error-quark 1"
  std::string describe() const;
  friend bool operator==(const ErrorCause&, const ErrorCause&) = default;
};

struct Error {
  Error() = default;
  explicit Error(std::string text, ErrorKind error_kind = ErrorKind::failed, std::optional<ErrorCause> error_cause = {})
      : message(std::move(text)), kind(error_kind), cause(std::move(error_cause)) {}

  std::string message;
  ErrorKind kind = ErrorKind::failed;
  std::optional<ErrorCause> cause;

  // The message with its cause, for the log: "cannot open x: Permission denied (errno 13)".
  // Never for the page: what it is answered is the message alone.
  std::string describe() const;
  // This failure as the reason of a larger one ("context: message"), its kind and cause kept.
  Error within(std::string_view context) const;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error{std::move(message)}); }
inline std::unexpected<Error> fail(ErrorKind kind, std::string message, std::optional<ErrorCause> cause = {}) {
  return std::unexpected<Error>(Error{std::move(message), kind, std::move(cause)});
}
inline std::unexpected<Error> fail_invalid(std::string message) {
  return fail(ErrorKind::invalid_input, std::move(message));
}
inline std::unexpected<Error> fail_not_found(std::string message) {
  return fail(ErrorKind::not_found, std::move(message));
}
inline std::unexpected<Error> fail_platform(std::string message, ErrorCause cause) {
  return fail(ErrorKind::platform, std::move(message), std::move(cause));
}

// An errno value (std::filesystem's codes on this system are errno values too).
ErrorCause errno_cause(int code);
// A failed system call: "what: <the system's words for code>", the code as its cause.
Error errno_error(std::string_view what, int code);
inline std::unexpected<Error> fail_errno(std::string_view what, int code) {
  return std::unexpected<Error>(errno_error(what, code));
}

}  // namespace minro::platform
