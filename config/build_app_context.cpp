/*
 * Assembles the application context from the compile-time build settings and fixed data.
 * build_app_context fills the configuration record with the identity texts, one window entry, the
 * frontend address, the bundle icon list and the updater's plugin settings. It then adds the
 * caller's asset table, the default window icon, the package identity, the permission set and the
 * page scripts. web_app_origin feeds the frontend address, the user agent and the updater
 * endpoint, so all three share one host. A bad window entry, address, version or permission set
 * ends the build with an error; a missing icon does not.
 */
#include "config/build_app_context.hpp"

#include <fmt/format.h>

#include "config/default_window_icon.hpp"
#include "config/global_api_scripts.hpp"
#include "config/permission_set.hpp"
#include "minro/build_settings.hpp"

namespace minro::config {

using namespace platform;

// The origin has no trailing slash; callers append their own path, as "/" for the frontend address
// and "/downloads/update.json" for the updater endpoint.
std::string web_app_origin() { return "https://" + std::string(build_settings::app_host); }

std::string user_agent() {
  // The same text goes into the window entry here and into the updater plugin's options in
  // program_parts, so page loads and update checks identify alike.
  return fmt::format("Mozilla/5.0 TolvDesktop/{} (+{})", build_settings::version, web_app_origin());
}

namespace {

// The program's own window choices; every other setting keeps the framework's default.
OrderedJson main_window_entry() {
  OrderedJson entry;
  entry["label"] = "main";
  // The framework does not create this window itself; setup_app builds it from windows.front() so
  // it can attach the navigation and new-window handlers first.
  entry["create"] = false;
  entry["url"] = "index.html";
  entry["userAgent"] = user_agent();
  entry["title"] = build_settings::product_name;
  entry["center"] = true;
  entry["width"] = 1280;
  entry["height"] = 800;
  entry["minWidth"] = 900;
  entry["minHeight"] = 600;
  entry["titleBarStyle"] = "overlay";
  entry["hiddenTitle"] = true;
  return entry;
}

OrderedJson updater_config() {
  OrderedJson updater;
  // The endpoints value is an array even though it holds one address.
  updater["endpoints"] = OrderedJson::array({web_app_origin() + "/downloads/update.json"});
  updater["pubkey"] = build_settings::updater_pubkey;
  updater["windows"] = OrderedJson{{"installMode", "passive"}};
  return updater;
}

}  // namespace

Result<AppContext> build_app_context(EmbeddedAssets assets, IconResources& icons) {
  // 1. Identity texts.
  std::string product_name(build_settings::product_name);
  std::string version(build_settings::version);
  std::string identifier(build_settings::identifier);

  // 2. The window entry.
  auto window = read_window_settings(Json::parse(main_window_entry().dump()));
  if (!window) return std::unexpected(window.error());
  std::vector<WindowSettings> windows{std::move(*window)};

  // 3. The build addresses.
  auto frontend_url = Url::parse(web_app_origin() + "/");
  // The message shows the origin with the slash that was appended before parsing.
  if (!frontend_url) return fail(fmt::format("invalid frontend_url `{}/`", web_app_origin()));

  // 4. The packager's icon list.
  std::vector<std::string> bundle_icons{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"};

  // 5. Plugin settings: the updater's, and no other.
  std::map<std::string, OrderedJson> plugin_settings;
  plugin_settings.emplace("updater", updater_config());

  // 6, 7. The configuration record, with the caller's asset table.
  AppContext context;
  ShellConfig& config = context.config;
  config.product_name = std::move(product_name);
  config.version = std::move(version);
  config.identifier = std::move(identifier);
  config.windows = std::move(windows);
  config.with_global_api = true;
  config.frontend_url = std::move(*frontend_url);
  config.bundle_icons = std::move(bundle_icons);
  config.plugin_settings = std::move(plugin_settings);
  context.embedded_assets = std::move(assets);

  // 8. The default window icon: cosmetic, a failure only leaves it absent.
  context.default_window_icon = load_default_window_icon(icons);

  // 9. Package identity.
  auto semver = SemVer::parse(std::string(build_settings::version));
  // The version is parsed only at this point; a bad version fails the build even though
  // config.version already holds its text.
  if (!semver) return fail(fmt::format("invalid version `{}`", build_settings::version));
  context.package_identity =
      PackageIdentity{std::string(build_settings::product_name), std::move(*semver), "",
                      std::string(build_settings::package_description), std::string(build_settings::package_name)};

  // 10. The permission set.
  auto permissions = build_permission_set();
  if (!permissions) return std::unexpected(permissions.error());
  context.permission_set = std::move(*permissions);

  // 11. The page scripts.
  context.global_api_scripts = global_api_scripts();
  return context;
}

}  // namespace minro::config
