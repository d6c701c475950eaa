// The native half of the page bridge, free of GTK: what a bridge message says, whose it
// is, and the scripts that hand answers, events and channel messages back to the page.
//
// The bridge script runs in an isolated script world of the top frame only. The page's
// own world reaches it through DOM events on the document; the bridge adds the location
// of its own document, which the page cannot change from its world, and posts the call.
// A call is only accepted when that document has the origin of the page the web view
// committed last, so a message from a page that is being replaced is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/invoke.hpp"
#include "platform/core/result.hpp"
#include "platform/core/window_backend.hpp"

namespace minro::platform::gtk {

// The script world of the bridge and the name of its message handler.
inline constexpr const char* bridge_world_name = "minro-bridge";
inline constexpr const char* bridge_handler_name = "minro";

// What the native side accepts of a page: a message of at most this many bytes (location
// and call), nested at most this deep. The program's own calls are a few hundred bytes and three levels deep;
// the limits keep a hostile page from making the program build (or walk) a value that
// exhausts its memory or its stack.
inline constexpr std::size_t bridge_message_max_bytes = 1024 * 1024;
inline constexpr std::size_t bridge_message_max_depth = 64;

// Run in the bridge's world of each document the window commits: until then the bridge
// holds the document's calls. It may run before or after the bridge script itself.
inline constexpr const char* bridge_arm_script =
    "globalThis.__minroArmed=true;globalThis.__minroBridge&&__minroBridge.arm();";

struct BridgeCall {
  PageOrigin origin;
  InvokeRequest request;
};

// Reads what the bridge posts: the document's location, a line break, then the page's call
// as JSON text: {"cmd", "payload", "bytes"?, "headers"?}. A location never holds a line
// break, so nothing the page writes can pass for it. The message is refused on its length
// alone, then on its sender (see page_origin) before anything the page wrote is decoded,
// then on its nesting, and only then is the call built.
Result<BridgeCall> read_bridge_message(std::string_view message, std::string_view committed_uri);

// The origin the call is checked with: the bridge's document URL, accepted only when it has
// the scheme, host and port of the URI the web view committed.
Result<PageOrigin> page_origin(std::string_view document_url, std::string_view committed_uri);

// What the bridge's promise resolves with: "1" + JSON of the value, or "0" + JSON of the error.
std::string encode_answer(const InvokeResponse& response);

// Scripts run in the bridge's world to hand events and channel messages to the page. The
// payload travels as a string literal and is parsed in the page, so nothing in it can act
// as script.
std::string event_script(std::string_view event, std::string_view payload_json,
                         std::span<const std::uint64_t> handlers);
std::string channel_script(std::uint64_t channel_id, std::string_view payload_json);

}  // namespace minro::platform::gtk
