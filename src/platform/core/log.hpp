// The program's own log: GLib's structured logging under the domain "minro", so lines reach
// the journal when the program is started from a desktop session and standard error from a
// terminal. `warning` is for what a user or an administrator must know (something the program
// ignored on purpose, a refused update); `debug` for the rest, shown with G_MESSAGES_DEBUG=minro
// (or =all). Never pass page content, print content or secrets.
#pragma once

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace minro::platform::log {

inline constexpr std::string_view domain = "minro";

void warning(std::string_view message);
void debug(std::string_view message);

template <class... Args>
  requires(sizeof...(Args) > 0)
void warning(fmt::format_string<Args...> format, Args&&... args) {
  warning(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

template <class... Args>
  requires(sizeof...(Args) > 0)
void debug(fmt::format_string<Args...> format, Args&&... args) {
  debug(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace minro::platform::log
