// The window states we asked the window manager for and it has not confirmed yet. X11
// window managers apply iconify, maximize, full screen and focus requests asynchronously;
// the framework promises that a question asked right after an operation answers as if the
// operation had taken effect. So a request is remembered until the window system reports
// the state it asked for, and a question answers the request meanwhile. A request that is
// never confirmed (the window manager refused it) stops counting after a grace period.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace minro::platform::gtk {

enum class WindowFlag : std::size_t { minimized, maximized, fullscreen, focused };

class RequestedWindowState {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds grace{2000};

  void request(WindowFlag flag, bool value, Clock::time_point now = Clock::now());
  // The window system reports the flag's current value; a request it matches is done.
  void observe(WindowFlag flag, bool actual);
  // The requested value while a request is pending, else the window system's.
  bool answer(WindowFlag flag, bool actual, Clock::time_point now = Clock::now()) const;
  bool pending(WindowFlag flag, Clock::time_point now = Clock::now()) const;

 private:
  struct Request {
    bool value;
    Clock::time_point made;
  };
  std::array<std::optional<Request>, 4> requests_;
};

}  // namespace minro::platform::gtk
