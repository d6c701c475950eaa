// The built-in application context: everything the framework needs to start the program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/core/permissions.hpp"
#include "platform/core/semver.hpp"
#include "platform/core/url.hpp"
#include "platform/core/window_settings.hpp"

namespace minro::platform {

// Application-level security settings; the program sets none of them.
struct SecuritySettings {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  std::vector<std::string> capabilities;
  std::map<std::string, std::string> headers;

  friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool with_global_api = false;
  Url frontend_url;
  // The packager's icon list, kept as the record names it. Nothing here reads it: the .deb
  // installs the PNGs by its own rules (data/CMakeLists.txt) and the executable embeds
  // icons/icon.ico; the Apple icon it names is made by no build here.
  std::vector<std::string> bundle_icons;
  std::map<std::string, OrderedJson> plugin_settings;
};

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Pixels as red, green, blue, alpha; rows top to bottom, no padding.
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Files served from inside the program, with content-security hashes.
class EmbeddedAssets {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> global_hashes;
  std::map<std::string, std::vector<std::string>> html_hashes;

  const std::vector<std::uint8_t>* get(std::string_view path) const {
    auto it = files.find(std::string(path));
    return it == files.end() ? nullptr : &it->second;
  }
  const std::vector<std::string>* csp_hashes(std::string_view html_path) const {
    auto it = html_hashes.find(std::string(html_path));
    return it == html_hashes.end() ? nullptr : &it->second;
  }
};

struct AppContext {
  ShellConfig config;
  PackageIdentity package_identity;
  std::optional<std::vector<std::uint8_t>> icon_bytes;
  std::optional<IconImage> default_window_icon;
  PermissionSet permission_set;
  EmbeddedAssets embedded_assets;
  std::vector<std::string_view> global_api_scripts;
};

}  // namespace minro::platform
