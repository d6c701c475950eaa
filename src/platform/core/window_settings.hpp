// The settings of one window, as the application context carries them. The reader takes
// a JSON object with camelCase keys (kebab-case accepted too) and fills every setting
// the object leaves out with the framework's default.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/json.hpp"
#include "platform/core/result.hpp"

namespace minro::platform {

enum class TitleBarStyle : std::uint8_t { visible = 0, transparent = 1, overlay = 2 };
enum class Theme : std::uint8_t { light, dark };
enum class ScrollBarStyle : std::uint8_t { standard, fluent_overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // a page of the application, or an absolute address
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<Json> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Untitled window";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  bool no_redirection_bitmap = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<Json> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<Json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Rgba> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  bool limit_navigations_to_app_bound_domains = false;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;

  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// Reads one window entry. Unknown keys are ignored; a key of the wrong type is an error.
Result<WindowSettings> read_window_settings(const Json& entry);

// "visible", "transparent" or "overlay", compared in lower case; any other text: visible.
TitleBarStyle parse_title_bar_style(std::string_view text);

}  // namespace minro::platform
