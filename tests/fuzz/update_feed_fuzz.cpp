// Feeds arbitrary documents to the update-feed parser: it must never crash or throw, and
// whatever it accepts must be a feed the updater can act on safely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/url.hpp"
#include "platform/plugins/updater/update_feed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace minro::platform;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto feed = parse_update_feed(text);
  if (!feed) {
    if (!feed.error().message.starts_with("the update feed is malformed: ")) std::abort();
    return 0;
  }
  // The version the updater compares is the one it would report.
  auto again = SemVer::parse(feed->version.to_string());
  if (!again || !(*again == feed->version)) std::abort();
  for (const auto& [target, entry] : feed->platforms) {
    auto package = select_package(*feed, target);
    if (!package) continue;
    auto url = Url::parse(package->url);
    if (!url || url->scheme() != "https" || !url->has_host()) std::abort();
  }
  return 0;
}
