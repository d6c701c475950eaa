// Results are values: every fallible platform operation answers a value or an Error.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace minro::platform {

struct Error {
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error{std::move(message)}); }

}  // namespace minro::platform
