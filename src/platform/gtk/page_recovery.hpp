// What the window does when the web process under its page ends (a crash, the memory
// limit): it reloads the page once; when the process ends again soon after that reload,
// the page evidently cannot run, and the offline page is shown instead of reloading over
// and over. A page that ran for a while since the last reload gets its reload again.
#pragma once

#include <chrono>
#include <optional>

namespace minro::platform::gtk {

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds settle_time{60};

  enum class Action { reload, show_offline_page };

  Action web_process_ended(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_reload_;
};

}  // namespace minro::platform::gtk
