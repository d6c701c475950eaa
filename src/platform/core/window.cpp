#include "platform/core/window.hpp"

#include "platform/core/log.hpp"

namespace minro::platform {

void Webview::deliver_channel_message(const PageChannel& channel, std::string_view payload_json) {
  if (channel.document != document()) {
    // The page that asked for these messages is gone; the one shown now never made channel
    // `channel.id`, and a number of its own may be the same.
    log::debug("a message for channel {} of web view `{}` was dropped: its document is gone", channel.id, label());
    return;
  }
  deliver_to_channel(channel.id, payload_json);
}

}  // namespace minro::platform
