#include "platform/plugins/updater/desktop_proxy.hpp"

#include <gio/gio.h>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/gerror_cause.hpp"
#include "platform/core/glib_ptr.hpp"

namespace minro::platform {
namespace {

// GIO's proxy schemes and libcurl's name for each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> schemes = {{
    {"http", "http"},
    {"https", "https"},
    {"socks5", "socks5h"},
    {"socks", "socks5h"},
    {"socks4a", "socks4a"},
    {"socks4", "socks4"},
}};

std::string_view scheme_of(std::string_view address) {
  auto end = address.find("://");
  return end == std::string_view::npos ? std::string_view{} : address.substr(0, end);
}

}  // namespace

Result<std::string> curl_proxy_from(std::span<const std::string> answers) {
  std::vector<std::string_view> unusable;
  for (const auto& answer : answers) {
    auto scheme = scheme_of(answer);
    if (scheme == "direct") return std::string();
    for (const auto& [gio, curl] : schemes) {
      if (scheme == gio) return fmt::format("{}{}", curl, std::string_view(answer).substr(scheme.size()));
    }
    unusable.push_back(scheme);
  }
  // Only the schemes: a proxy address may carry a password.
  return fail(fmt::format("the desktop's proxy settings name no proxy that can be used (schemes: {})",
                          fmt::join(unusable, ", ")));
}

Result<std::string> desktop_proxy_for(const std::string& url) {
  GErrorPtr error;
  // The default resolver is shared and safe to use from any thread; it may block (a PAC
  // script, a WPAD lookup), which is why requests run on the blocking pool.
  GStrvPtr answers(g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, out_ptr(error)));
  if (!answers && error == nullptr) return fail(fmt::format("cannot find the desktop's proxy for {}: no answer", url));
  if (!answers)
    return std::unexpected(gerror_failure(*error).within(fmt::format("cannot find the desktop's proxy for {}", url)));
  std::vector<std::string> list;
  for (char** answer = answers.get(); *answer != nullptr; ++answer) list.emplace_back(*answer);
  return curl_proxy_from(list);
}

}  // namespace minro::platform
