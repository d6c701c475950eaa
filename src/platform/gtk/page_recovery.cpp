/*
 * Reloads unless the last reload was under settle_time ago; the offline-page answer leaves
 * last_reload_ unchanged, so later ends within that window keep showing it.
 */
#include "platform/gtk/page_recovery.hpp"

namespace minro::platform::gtk {

PageRecovery::Action PageRecovery::web_process_ended(Clock::time_point now) {
  if (last_reload_ && now - *last_reload_ < settle_time) return Action::show_offline_page;
  last_reload_ = now;
  return Action::reload;
}

}  // namespace minro::platform::gtk
