// Feeds arbitrary messages to the reader of what the page bridge posts: it must never crash
// or throw, and whatever it accepts must come from the committed page's origin and keep
// within the size and nesting limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/url.hpp"
#include "platform/gtk/page_bridge.hpp"

namespace {

constexpr std::string_view committed = "https://app.tolvhq.io/index.html";

std::size_t depth_of(const minro::platform::Json& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    for (const auto& item : value) deepest = std::max(deepest, depth_of(item));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace minro::platform;
  std::string_view message(reinterpret_cast<const char*>(data), size);
  auto call = gtk::read_bridge_message(message, committed);
  if (!call) return 0;
  if (size > gtk::bridge_message_max_bytes) std::abort();
  auto origin = Url::parse(call->origin.url);
  auto page = Url::parse(committed);
  if (!origin || origin->host() != page->host() || origin->scheme() != page->scheme()) std::abort();
  if (const auto* json = std::get_if<Json>(&call->request.payload)) {
    // The payload sits one level below the call object.
    if (depth_of(*json) + 1 > gtk::bridge_message_max_depth) std::abort();
  }
  return 0;
}
