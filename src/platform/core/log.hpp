// The program's own log: GLib's structured logging under the domain "minro", so lines reach
// the journal when the program is started from a desktop session and standard error from a
// terminal. `warning` is for what a user or an administrator must know (something the program
// ignored on purpose, a refused update); `debug` for the rest, shown with G_MESSAGES_DEBUG=minro
// (or =all). Never pass page content, print content or secrets.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace minro::platform::log {

inline constexpr std::string_view domain = "minro";

void warning(std::string_view message);
void debug(std::string_view message);

template <class Arg, class... Args>
void warning(fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
  warning(std::string_view(fmt::format(format, std::forward<Arg>(arg), std::forward<Args>(args)...)));
}

template <class Arg, class... Args>
void debug(fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
  debug(std::string_view(fmt::format(format, std::forward<Arg>(arg), std::forward<Args>(args)...)));
}

// A failure that something polled meets again and again (the printer monitor asks every few
// seconds): a warning the first time and whenever its reason changes, a debug line while it
// repeats, so the journal says it once. After `recovered` the next failure is a warning again.
class RepeatedFailure {
 public:
  void failed(std::string_view message);
  void recovered();

 private:
  std::mutex mutex_;
  std::optional<std::string> last_;
};

// What of a page's address may be logged: scheme, host, port and path. The query and the
// fragment often carry tokens and the user information a password, so they are left out;
// an address without a host (mailto:, tel:, data:) is its scheme alone, since what follows
// is a person's address or the content itself.
std::string address(std::string_view uri);

}  // namespace minro::platform::log
