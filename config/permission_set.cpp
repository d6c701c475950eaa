#include "config/permission_set.hpp"

#include <array>
#include <memory>

#include "config/build_app_context.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/builtin_modules.hpp"

namespace minro::config {

using namespace platform;

namespace {

// The program's own commands, as its dispatcher answers them.
constexpr std::array<std::string_view, 2> app_commands = {"print_page", "printers"};

// The plugins' commands, as each plugin answers them.
constexpr std::array<std::string_view, 4> global_shortcut_commands = {"is_registered", "register", "unregister",
                                                                      "unregister_all"};
constexpr std::array<std::string_view, 2> process_commands = {"exit", "restart"};
constexpr std::array<std::string_view, 4> updater_commands = {"check", "download", "download_and_install", "install"};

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

std::vector<std::string> allow_ids(std::initializer_list<std::string_view> commands) {
  std::vector<std::string> ids;
  for (auto command : commands) ids.push_back(allow_permission_id(command));
  return ids;
}

PermissionManifest with_default(PermissionManifest manifest, std::vector<std::string> entries) {
  manifest.default_group = default_group(std::move(entries));
  return manifest;
}

void add(std::map<std::string, PermissionManifest>& manifests, PermissionManifest manifest) {
  std::string name = manifest.name;
  manifests.emplace(std::move(name), std::move(manifest));
}

// The manifests of the program, of the framework's modules and of the plugins, in name
// order, the program's own first.
std::map<std::string, PermissionManifest> manifests() {
  const auto event_commands = event_module_commands();
  const auto window_commands = window_module_commands();
  std::map<std::string, PermissionManifest> all;
  add(all, command_manifest(std::string(app_manifest_name), app_commands));
  // "core" grants nothing itself: its default group is the default groups of the modules.
  add(all, with_default(command_manifest("core", {}), {"core:event:default", "core:window:default"}));
  add(all, with_default(command_manifest("core:event", event_commands),
                        allow_ids({"listen", "unlisten", "emit", "emit_to"})));
  // The window module's default group lets a page ask about its window, never change it.
  add(all, with_default(command_manifest("core:window", window_commands),
                        allow_ids({"outer_size", "is_focused", "is_fullscreen", "is_minimized", "is_visible",
                                   "current_monitor"})));
  add(all, with_default(command_manifest("global-shortcut", global_shortcut_commands), {}));
  add(all, with_default(command_manifest("process", process_commands), allow_ids({"exit", "restart"})));
  add(all, with_default(command_manifest("updater", updater_commands),
                        allow_ids({"check", "download", "install", "download_and_install"})));
  return all;
}

Result<RemoteOrigin> remote(std::string text) {
  auto pattern = UrlPattern::compile(text);
  if (!pattern) return std::unexpected(pattern.error());
  return RemoteOrigin{std::move(text), std::make_shared<const UrlPattern>(std::move(*pattern))};
}

}  // namespace

Result<PermissionSet> build_permission_set() {
  PermissionSet set;
  set.manifests = manifests();

  // Each remote origin is compiled once; every grant shares it.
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

  // Nothing is denied and no command has scopes; the program's own commands are checked
  // from local pages too.
  set.has_app_manifest = true;
  return set;
}

}  // namespace minro::config
