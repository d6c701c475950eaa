// The shape of the built-in permission set: its manifests follow the allow/deny rule and
// cover the commands the platform really answers; the allowed-command table holds the
// fifteen commands with their three grants each.
#include "config/permission_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <variant>

#include "minro/build_settings.hpp"
#include "platform/core/builtin_modules.hpp"

namespace minro::config {
namespace {

using namespace platform;

// Built once for the whole test program. The EXPECT reports a failed build in whichever test calls
// this first, and value_or supplies an empty PermissionSet so the returned reference always
// exists.
const PermissionSet& permission_set() {
  static const PermissionSet set = [] {
    auto built = build_permission_set();
    EXPECT_TRUE(built.has_value());
    return built.value_or(PermissionSet{});
  }();
  return set;
}

// Keys come out in the map's iteration order, so a test comparing the result with a list also
// fixes that order.
std::vector<std::string> keys(const auto& map) {
  std::vector<std::string> out;
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

// The commands a manifest allows, read back from its permissions.
std::set<std::string> allowed_commands(const PermissionManifest& manifest) {
  std::set<std::string> out;
  // Only commands_allowed is read, so deny permissions add nothing.
  for (const auto& [id, permission] : manifest.permissions) {
    out.insert(permission.commands_allowed.begin(), permission.commands_allowed.end());
  }
  return out;
}

// The expected list is in byte order. The program's own name starts with "__", and '_' (0x5F)
// sorts before every lower-case letter (from 0x61), which is why it comes first and why the prefix
// is checked.
TEST(PermissionManifests, AreTheProgramsOwnFirstThenModulesAndPluginsInNameOrder) {
  EXPECT_EQ(keys(permission_set().manifests),
            (std::vector<std::string>{std::string(app_manifest_name), "core", "core:event", "core:window",
                                      "global-shortcut", "process", "updater"}));
  EXPECT_TRUE(app_manifest_name.starts_with("__"));
}

// In each manifest, every permission names exactly one command on its own side and none on the
// other, its identifier is derived from that command, and the permission of the other kind exists;
// the even count follows from that pairing. Any identifier not starting with "allow-" is treated
// as a deny permission.
TEST(PermissionManifests, EveryCommandHasOneAllowAndOneDenyPermission) {
  for (const auto& [name, manifest] : permission_set().manifests) {
    SCOPED_TRACE(name);
    EXPECT_EQ(manifest.name, name);
    EXPECT_TRUE(manifest.groups.empty());
    EXPECT_EQ(manifest.permissions.size() % 2, 0u);
    for (const auto& [id, permission] : manifest.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(permission.identifier, id);
      const bool allow = id.starts_with("allow-");
      const auto& named = allow ? permission.commands_allowed : permission.commands_denied;
      const auto& other = allow ? permission.commands_denied : permission.commands_allowed;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      EXPECT_EQ(id, allow ? allow_permission_id(named[0]) : deny_permission_id(named[0]));
      // Its counterpart exists.
      const std::string twin = allow ? deny_permission_id(named[0]) : allow_permission_id(named[0]);
      EXPECT_TRUE(manifest.permissions.contains(twin));
    }
  }
}

// The event and window manifests are compared with the command lists that the platform modules
// report, so a module command without a permission fails here; process, updater and
// global-shortcut are pinned to fixed sets.
TEST(PermissionManifests, CoverExactlyTheCommandsOfTheBuiltInModules) {
  const auto& manifests = permission_set().manifests;
  auto as_set = [](const std::vector<std::string_view>& names) {
    return std::set<std::string>(names.begin(), names.end());
  };
  EXPECT_EQ(allowed_commands(manifests.at("core:event")), as_set(event_module_commands()));
  EXPECT_EQ(allowed_commands(manifests.at("core:window")), as_set(window_module_commands()));
  EXPECT_EQ(allowed_commands(manifests.at("process")), (std::set<std::string>{"exit", "restart"}));
  EXPECT_EQ(allowed_commands(manifests.at("updater")),
            (std::set<std::string>{"check", "download", "download_and_install", "install"}));
  EXPECT_EQ(allowed_commands(manifests.at("global-shortcut")),
            (std::set<std::string>{"is_registered", "register", "unregister", "unregister_all"}));
}

// The deny permissions are only defined: nothing puts them into the denied-command table
// (see GrantedCommands), so both commands stay allowed.
TEST(PermissionManifests, TheProgramsOwnHoldsItsFourPermissionsAndNoGroup) {
  // Command names use underscores and identifiers use hyphens: "print_page" gives
  // "allow-print-page" and "deny-print-page", the derivation the pairing test checks through
  // allow_permission_id and deny_permission_id.
  const auto& own = permission_set().manifests.at(std::string(app_manifest_name));
  EXPECT_EQ(keys(own.permissions),
            (std::vector<std::string>{"allow-print-page", "allow-printers", "deny-print-page", "deny-printers"}));
  EXPECT_EQ(own.permissions.at("allow-print-page").commands_allowed, std::vector<std::string>{"print_page"});
  EXPECT_EQ(own.permissions.at("allow-printers").commands_allowed, std::vector<std::string>{"printers"});
  EXPECT_EQ(own.permissions.at("deny-print-page").commands_denied, std::vector<std::string>{"print_page"});
  EXPECT_EQ(own.permissions.at("deny-printers").commands_denied, std::vector<std::string>{"printers"});
  EXPECT_FALSE(own.default_group.has_value());
}

// Manifests without a default group are skipped, the program's own among them. An entry ending in
// ":default" points at another manifest's default group, and any other entry must be a permission
// of the same manifest.
TEST(PermissionManifests, DefaultGroupsNameOnlyPermissionsOrDefaultGroupsThatExist) {
  const auto& manifests = permission_set().manifests;
  for (const auto& [name, manifest] : manifests) {
    if (!manifest.default_group) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(manifest.default_group->identifier, "default");
    EXPECT_EQ(manifest.default_group->description, "");
    for (const auto& entry : manifest.default_group->permissions) {
      SCOPED_TRACE(entry);
      if (entry.ends_with(":default")) {
        // Drops the eight characters of ":default": "core:event:default" becomes "core:event",
        // which must exist and have a default group of its own.
        auto other = manifests.find(entry.substr(0, entry.size() - 8));
        ASSERT_NE(other, manifests.end());
        EXPECT_TRUE(other->second.default_group.has_value());
      } else {
        EXPECT_TRUE(manifest.permissions.contains(entry));
      }
    }
  }
  using Entries = std::vector<std::string>;
  EXPECT_EQ(manifests.at("core").default_group->permissions, (Entries{"core:event:default", "core:window:default"}));
  EXPECT_EQ(manifests.at("core:event").default_group->permissions,
            (Entries{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(manifests.at("process").default_group->permissions, (Entries{"allow-exit", "allow-restart"}));
  EXPECT_EQ(manifests.at("updater").default_group->permissions,
            (Entries{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
  // global-shortcut has a default group, but it lists nothing.
  EXPECT_EQ(manifests.at("global-shortcut").default_group->permissions, Entries{});
  // The window module's default group only asks: nothing in it changes a window.
  for (const auto& entry : manifests.at("core:window").default_group->permissions) {
    EXPECT_TRUE(entry.starts_with("allow-is-") || entry == "allow-outer-size" || entry == "allow-current-monitor")
        << entry;
  }
}

// The manifest that describes a command the page reaches under `full_name`.
const PermissionManifest* manifest_of(const PermissionSet& set, std::string_view full_name) {
  // Names without the "plugin:" prefix belong to the program's own manifest. For
  // "plugin:window|minimize", substr(7, find('|') - 7) takes the six characters "window", which
  // maps to "core:window"; "event" gets the same prefix and other plugins keep their name. Returns
  // nullptr when no manifest has that name.
  std::string manifest_name(app_manifest_name);
  if (full_name.starts_with("plugin:")) {
    auto plugin = full_name.substr(7, full_name.find('|') - 7);
    manifest_name = plugin == "event" || plugin == "window" ? "core:" + std::string(plugin) : std::string(plugin);
  }
  auto it = set.manifests.find(manifest_name);
  return it == set.manifests.end() ? nullptr : &it->second;
}

TEST(GrantedCommands, HoldTheFifteenCommandsEachWithItsThreeGrants) {
  const auto& set = permission_set();
  // Byte order puts the plugin commands before "print_page" and "printers": after the shared 'p',
  // 'l' sorts before 'r'.
  EXPECT_EQ(keys(set.granted_commands),
            (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten", "plugin:process|restart",
                                      "plugin:updater|check", "plugin:updater|download",
                                      "plugin:updater|download_and_install", "plugin:updater|install",
                                      "plugin:window|close", "plugin:window|is_fullscreen", "plugin:window|minimize",
                                      "plugin:window|set_fullscreen", "plugin:window|start_dragging",
                                      "plugin:window|toggle_maximize", "print_page", "printers"}));
  const std::string site = "https://" + std::string(build_settings::site_domain);
  const std::string web_app = "https://" + std::string(build_settings::app_host);
  const UrlPattern* first_site_pattern = nullptr;
  for (const auto& [command, grants] : set.granted_commands) {
    SCOPED_TRACE(command);
    // Every granted command is one that a manifest describes, so the platform answers it.
    const PermissionManifest* manifest = manifest_of(set, command);
    ASSERT_NE(manifest, nullptr);
    // For "print_page", find('|') returns npos and npos + 1 wraps to 0, so the whole name is
    // looked up.
    EXPECT_TRUE(allowed_commands(*manifest).contains(command.substr(command.find('|') + 1)));

    // Every grant is unscoped, tied to window "main" and has no webview pattern. The three come in
    // a fixed order: local, then the site pattern, then the web-app pattern.
    ASSERT_EQ(grants.size(), 3u);
    for (const auto& grant : grants) {
      EXPECT_FALSE(grant.scope_id.has_value());
      EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
      EXPECT_TRUE(grant.webview_patterns.empty());
    }
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[0].origin));
    const auto* by_site = std::get_if<RemoteOrigin>(&grants[1].origin);
    const auto* by_web_app = std::get_if<RemoteOrigin>(&grants[2].origin);
    ASSERT_TRUE(by_site && by_web_app);
    EXPECT_EQ(by_site->pattern_text, site);
    EXPECT_EQ(by_web_app->pattern_text, web_app);
    // Compiled once and shared by every grant.
    if (!first_site_pattern) first_site_pattern = by_site->pattern.get();
    EXPECT_EQ(by_site->pattern.get(), first_site_pattern);
  }
  // Nothing is denied or scoped anywhere, and the set records that it holds the program's own
  // manifest.
  EXPECT_TRUE(set.denied_commands.empty());
  EXPECT_TRUE(set.command_scopes.empty());
  EXPECT_TRUE(set.global_scopes.empty());
  EXPECT_TRUE(set.has_app_manifest);
}

}  // namespace
}  // namespace minro::config
