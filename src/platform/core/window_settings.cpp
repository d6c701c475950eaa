/*
 * Turns one JSON window entry into WindowSettings. EntryReader looks each key up by its camelCase
 * name and then by its kebab-case form. A key that is absent leaves the field's default. A key
 * with the wrong type also leaves the default, but records the first such error.
 * read_window_settings reads every field in turn and fails only at the end if an error was
 * recorded. A few enum-like keys ignore unknown text without reporting an error.
 */
#include "platform/core/window_settings.hpp"

#include <fmt/format.h>

#include "platform/core/ascii_case.hpp"

namespace minro::platform {
namespace {

// Only ASCII capitals are converted: "dragDropEnabled" becomes "drag-drop-enabled", and a leading
// capital gives a leading dash ("X" becomes "-x").
std::string kebab_case(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

class EntryReader {
 public:
  explicit EntryReader(const Json& entry) : entry_(entry) {}

  // When both spellings are present, the camelCase key wins.
  const Json* find(std::string_view key) const {
    if (auto it = entry_.find(key); it != entry_.end()) return &*it;
    if (auto it = entry_.find(kebab_case(key)); it != entry_.end()) return &*it;
    return nullptr;
  }

  void text(std::string_view key, std::string& out) { read(key, out, &Json::is_string); }
  void flag(std::string_view key, bool& out) { read(key, out, &Json::is_boolean); }
  void number(std::string_view key, double& out) { read(key, out, &Json::is_number); }

  // An absent key or an explicit null leaves `out` untouched. A value of the wrong type records an
  // error and also leaves `out` unchanged.
  template <class T>
  void optional(std::string_view key, std::optional<T>& out) {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return;
    T parsed{};
    if (!check(key, *value, type_test<T>())) return;
    parsed = value->get<T>();
    out = std::move(parsed);
  }

  // Copies any non-null value without checking its type, so raw never records an error.
  void raw(std::string_view key, std::optional<Json>& out) {
    if (const Json* value = find(key); value != nullptr && !value->is_null()) out = *value;
  }

  std::optional<Error> error() const { return error_; }

 private:
  // Every T other than bool and double is tested as a string.
  template <class T>
  static bool (Json::*type_test())() const noexcept {
    if constexpr (std::is_same_v<T, bool>) return &Json::is_boolean;
    else if constexpr (std::is_same_v<T, double>) return &Json::is_number;
    else return &Json::is_string;
  }

  // Only the first error is kept. Reading goes on afterwards, but the whole entry is rejected at
  // the end.
  bool check(std::string_view key, const Json& value, bool (Json::*test)() const noexcept) {
    if ((value.*test)()) return true;
    if (!error_) error_ = Error{fmt::format("window setting `{}` has the wrong type", key)};
    return false;
  }

  // Unlike optional, an explicit null here fails the type test and counts as an error.
  template <class T>
  void read(std::string_view key, T& out, bool (Json::*test)() const noexcept) {
    const Json* value = find(key);
    if (value == nullptr) return;
    if (check(key, *value, test)) out = value->get<T>();
  }

  const Json& entry_;
  std::optional<Error> error_;
};

}  // namespace

// The match ignores case, so "OVERLAY" gives overlay. Any unrecognised text falls back to visible.
TitleBarStyle parse_title_bar_style(std::string_view text) {
  const std::string lower = ascii_lower(text);
  if (lower == "transparent") return TitleBarStyle::transparent;
  if (lower == "overlay") return TitleBarStyle::overlay;
  return TitleBarStyle::visible;
}

Result<WindowSettings> read_window_settings(const Json& entry) {
  if (!entry.is_object()) return fail("a window entry must be an object");
  WindowSettings s;
  EntryReader r(entry);
  r.text("label", s.label);
  r.flag("create", s.create);
  r.text("url", s.url);
  r.optional("userAgent", s.user_agent);
  r.flag("dragDropEnabled", s.drag_drop_enabled);
  r.flag("center", s.center);
  r.optional("x", s.x);
  r.optional("y", s.y);
  r.number("width", s.width);
  r.number("height", s.height);
  r.optional("minWidth", s.min_width);
  r.optional("minHeight", s.min_height);
  r.optional("maxWidth", s.max_width);
  r.optional("maxHeight", s.max_height);
  r.raw("preventOverflow", s.prevent_overflow);
  r.flag("resizable", s.resizable);
  r.flag("maximizable", s.maximizable);
  r.flag("minimizable", s.minimizable);
  r.flag("closable", s.closable);
  r.text("title", s.title);
  r.flag("fullscreen", s.fullscreen);
  r.flag("focus", s.focus);
  r.flag("focusable", s.focusable);
  r.flag("transparent", s.transparent);
  r.flag("maximized", s.maximized);
  r.flag("visible", s.visible);
  r.flag("decorations", s.decorations);
  r.flag("alwaysOnBottom", s.always_on_bottom);
  r.flag("alwaysOnTop", s.always_on_top);
  r.flag("visibleOnAllWorkspaces", s.visible_on_all_workspaces);
  r.flag("contentProtected", s.content_protected);
  r.flag("skipTaskbar", s.skip_taskbar);
  r.optional("windowClassname", s.window_classname);
  r.flag("noRedirectionBitmap", s.no_redirection_bitmap);
  // Theme matching is case-sensitive, unlike titleBarStyle. Any other string keeps the default
  // theme.
  if (std::optional<std::string> theme; r.optional("theme", theme), theme) {
    if (*theme == "light") s.theme = Theme::light;
    else if (*theme == "dark") s.theme = Theme::dark;
  }
  if (std::optional<std::string> style; r.optional("titleBarStyle", style), style) {
    s.title_bar_style = parse_title_bar_style(*style);
  }
  r.raw("trafficLightPosition", s.traffic_light_position);
  r.flag("hiddenTitle", s.hidden_title);
  r.flag("acceptFirstMouse", s.accept_first_mouse);
  r.optional("tabbingIdentifier", s.tabbing_identifier);
  r.optional("additionalBrowserArgs", s.additional_browser_args);
  r.flag("shadow", s.shadow);
  r.raw("windowEffects", s.window_effects);
  r.flag("incognito", s.incognito);
  r.optional("parent", s.parent);
  r.optional("proxyUrl", s.proxy_url);
  r.flag("zoomHotkeysEnabled", s.zoom_hotkeys_enabled);
  r.flag("browserExtensionsEnabled", s.browser_extensions_enabled);
  r.flag("useHttpsScheme", s.use_https_scheme);
  r.optional("devtools", s.devtools);
  // At least three elements are required. A missing or non-unsigned channel reads as 255, so
  // [10,20,30] gives alpha 255.
  if (const Json* c = r.find("backgroundColor"); c != nullptr && c->is_array() && c->size() >= 3) {
    auto channel = [&](std::size_t i) -> std::uint8_t {
      return i < c->size() && (*c)[i].is_number_unsigned() ? (*c)[i].get<std::uint8_t>() : 255;
    };
    s.background_color = Rgba{channel(0), channel(1), channel(2), channel(3)};
  }
  // An unknown value keeps the default throttling and reports no error.
  if (std::optional<std::string> t; r.optional("backgroundThrottling", t), t) {
    if (*t == "disabled") s.background_throttling = BackgroundThrottling::disabled;
    else if (*t == "suspend") s.background_throttling = BackgroundThrottling::suspend;
    else if (*t == "throttle") s.background_throttling = BackgroundThrottling::throttle;
  }
  r.flag("javascriptDisabled", s.javascript_disabled);
  r.flag("allowLinkPreview", s.allow_link_preview);
  r.flag("disableInputAccessoryView", s.disable_input_accessory_view);
  r.optional("dataDirectory", s.data_directory);
  // Only an array of exactly 16 elements is used; other lengths are ignored without an error.
  // Elements that are not unsigned numbers become 0.
  if (const Json* id = r.find("dataStoreIdentifier"); id != nullptr && id->is_array() && id->size() == 16) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) bytes[i] = (*id)[i].is_number_unsigned() ? (*id)[i].get<std::uint8_t>() : 0;
    s.data_store_identifier = bytes;
  }
  // Any value other than "fluentOverlay", including different casing, selects standard.
  if (std::optional<std::string> style; r.optional("scrollBarStyle", style), style) {
    s.scroll_bar_style = *style == "fluentOverlay" ? ScrollBarStyle::fluent_overlay : ScrollBarStyle::standard;
  }
  r.flag("limitNavigationsToAppBoundDomains", s.limit_navigations_to_app_bound_domains);
  r.optional("activityName", s.activity_name);
  r.optional("createdByActivityName", s.created_by_activity_name);
  r.optional("requestedBySceneIdentifier", s.requested_by_scene_identifier);
  r.flag("generalAutofillEnabled", s.general_autofill_enabled);
  // A single type error anywhere rejects the whole entry.
  if (auto error = r.error()) return std::unexpected(*error);
  return s;
}

}  // namespace minro::platform
