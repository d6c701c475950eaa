/*
 * Returns the four embedded page scripts as string views, in the order given. text reinterprets
 * each byte span as characters without copying, so each view is valid only as long as that span's
 * bytes.
 */
#include "config/global_api_scripts.hpp"

#include <span>

namespace minro::resources {
extern const std::span<const unsigned char> global_api_js;
extern const std::span<const unsigned char> global_shortcut_js;
extern const std::span<const unsigned char> process_js;
extern const std::span<const unsigned char> updater_js;
}  // namespace minro::resources

namespace minro::config {
namespace {
std::string_view text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

std::vector<std::string_view> global_api_scripts() {
  return {text(resources::global_api_js), text(resources::global_shortcut_js), text(resources::process_js),
          text(resources::updater_js)};
}

}  // namespace minro::config
