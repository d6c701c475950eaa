#include "config/permission_set.hpp"

#include <array>
#include <memory>

#include "config/build_app_context.hpp"
#include "minro/build_settings.hpp"

namespace minro::config {

using namespace platform;

namespace {

// Every command the page may invoke, in name order.
constexpr std::array<std::string_view, 15> granted_command_names = {
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:process|restart",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:window|close",
    "plugin:window|is_fullscreen",
    "plugin:window|minimize",
    "plugin:window|set_fullscreen",
    "plugin:window|start_dragging",
    "plugin:window|toggle_maximize",
    "print_page",
    "printers",
};

Result<RemoteOrigin> remote(std::string text) {
  auto pattern = UrlPattern::compile(text);
  if (!pattern) return std::unexpected(pattern.error());
  return RemoteOrigin{std::move(text), std::make_shared<const UrlPattern>(std::move(*pattern))};
}

}  // namespace

Result<PermissionSet> build_permission_set() {
  PermissionSet set;
  auto site = remote("https://" + std::string(build_settings::site_domain));
  if (!site) return std::unexpected(site.error());
  auto web_app = remote(web_app_origin());
  if (!web_app) return std::unexpected(web_app.error());

  for (auto name : granted_command_names) {
    auto& grants = set.granted_commands[std::string(name)];
    grants.push_back(CommandGrant{std::nullopt, {"main"}, {}, LocalOrigin{}});
    grants.push_back(CommandGrant{std::nullopt, {"main"}, {}, *site});
    grants.push_back(CommandGrant{std::nullopt, {"main"}, {}, *web_app});
  }
  set.has_app_manifest = true;
  return set;
}

}  // namespace minro::config
