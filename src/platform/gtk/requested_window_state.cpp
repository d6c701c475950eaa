/*
 * Keeps one optional request per WindowFlag, indexed by the enum's value. request overwrites it,
 * observe clears it only when the reported value matches, and answer returns it while it is
 * pending, that is, younger than grace.
 */
#include "platform/gtk/requested_window_state.hpp"

namespace minro::platform::gtk {

namespace {
std::size_t index(WindowFlag flag) { return static_cast<std::size_t>(flag); }
}  // namespace

void RequestedWindowState::request(WindowFlag flag, bool value, Clock::time_point now) {
  requests_[index(flag)] = Request{value, now};
}

void RequestedWindowState::observe(WindowFlag flag, bool actual) {
  auto& request = requests_[index(flag)];
  if (request && request->value == actual) request.reset();
}

bool RequestedWindowState::pending(WindowFlag flag, Clock::time_point now) const {
  const auto& request = requests_[index(flag)];
  return request && now - request->made < grace;
}

bool RequestedWindowState::answer(WindowFlag flag, bool actual, Clock::time_point now) const {
  return pending(flag, now) ? requests_[index(flag)]->value : actual;
}

}  // namespace minro::platform::gtk
