#include "platform/gtk/gtk_window_backend.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include <fmt/format.h>
#include <span>

#include "platform/core/c_ptr.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_native_window.hpp"
#include "platform/gtk/gtk_page_webview.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/web_data_dirs.hpp"

namespace minro::resources {
extern const std::span<const unsigned char> page_bridge_js;
}  // namespace minro::resources

namespace minro::platform::gtk {

namespace {

using UserScriptPtr = c_ptr<WebKitUserScript, webkit_user_script_unref>;
using ProxySettingsPtr = c_ptr<WebKitNetworkProxySettings, webkit_network_proxy_settings_free>;

std::string bridge_source() {
  return {reinterpret_cast<const char*>(resources::page_bridge_js.data()), resources::page_bridge_js.size()};
}

GObjectPtr<WebKitWebContext> make_web_context(const GtkBackendOptions& options, const WindowSettings& settings) {
  GObjectPtr<WebKitWebsiteDataManager> data;
  if (settings.incognito) {
    data = adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    const auto dirs = web_data_dirs(options.identifier, settings.data_directory);
    data = adopt(webkit_website_data_manager_new("base-data-directory", dirs.data.c_str(), "base-cache-directory",
                                                 dirs.cache.c_str(), nullptr));
  }
  if (settings.proxy_url) {
    ProxySettingsPtr proxy(webkit_network_proxy_settings_new(settings.proxy_url->c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy.get());
  }
  return adopt(webkit_web_context_new_with_website_data_manager(data.get()));
}

// The bridge in its own world, then the page's script interface in the page's world: both
// at document start, in the top frame only (frames get neither). WebKitGTK also runs them in
// a page that a window.open of ours opened (whatever that view's own content manager), which
// is not the program's window: there they do nothing, as the page has an opener.
GObjectPtr<WebKitUserContentManager> make_content_manager(const std::vector<std::string_view>& init_scripts,
                                                          Result<>& status) {
  auto manager = adopt(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), bridge_handler_name,
                                                                              bridge_world_name)) {
    status = fail("cannot register the page bridge");
    return manager;
  }
  UserScriptPtr bridge(webkit_user_script_new_for_world(bridge_source().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world_name,
                                                        nullptr, nullptr));
  webkit_user_content_manager_add_script(manager.get(), bridge.get());
  for (std::string_view source : init_scripts) {
    const std::string guarded = fmt::format("if (!window.opener) {{\n{}\n}}", source);
    UserScriptPtr script(webkit_user_script_new(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  return manager;
}

GObjectPtr<WebKitSettings> make_webkit_settings(const WindowSettings& s) {
  auto settings = adopt(webkit_settings_new());
  if (s.user_agent) webkit_settings_set_user_agent(settings.get(), s.user_agent->c_str());
  webkit_settings_set_enable_javascript(settings.get(), s.javascript_disabled ? FALSE : TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), s.devtools.value_or(false) ? TRUE : FALSE);
  // WebKit's popup blocking would swallow a window.open without a click (after an await,
  // from a timer) before any handler sees it; the new-window handler decides them all.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  return settings;
}

// The theme's icon of the program, when it is installed: the theme gives it at every size it
// has, where the embedded icon is one picture.
bool set_theme_icon(GtkWindow* window, const std::string& name) {
  if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_for_screen(gtk_window_get_screen(window)), name.c_str())) {
    return false;
  }
  gtk_window_set_icon_name(window, name.c_str());
  return true;
}

void set_icon(GtkWindow* window, const IconImage& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_icon(window, pixbuf.get());
}

void set_background(WebKitWebView* view, const WindowSettings& s) {
  std::optional<Rgba> color = s.background_color;
  if (s.transparent) color = Rgba{0, 0, 0, 0};
  if (!color) return;
  GdkRGBA rgba{color->red / 255.0, color->green / 255.0, color->blue / 255.0, color->alpha / 255.0};
  webkit_web_view_set_background_color(view, &rgba);
}

class GtkWindowBackend final : public WindowBackend {
 public:
  explicit GtkWindowBackend(GtkBackendOptions options) : options_(std::move(options)) {}

  Result<> init() override {
    // The desktop finds a window's entry by its program name: WM_CLASS on X11 (both parts)
    // and the app id on Wayland come from it, and the entry is named by the identifier.
    g_set_prgname(options_.identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    // After the start-up, which sets the class to the capitalised program name.
    gdk_set_program_class(options_.identifier.c_str());
    return {};
  }

  Result<CreatedWindow> create_window(WindowCreateRequest request) override {
    const WindowSettings& s = request.settings;
    Result<> status;
    auto content_manager = make_content_manager(request.init_scripts, status);
    if (!status) return std::unexpected(status.error());
    auto context = make_web_context(options_, s);
    auto settings = make_webkit_settings(s);
    auto view = adopt(
        WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW,  //
                                                       "web-context", context.get(), "user-content-manager",
                                                       content_manager.get(), "settings", settings.get(), nullptr))));
    set_background(view.get(), s);
    if (!s.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view.get()));

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_window_settings(window, s);
    if (!set_theme_icon(window, options_.identifier) && request.icon) set_icon(window, *request.icon);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.get()));

    auto native = std::make_shared<GtkNativeWindow>(s.label, window, std::move(request.on_destroyed));
    native->note_initial_state(s);
    auto webview = std::make_shared<GtkPageWebview>(
        s.label, s.label, view.get(), native,
        WebviewHandlers{std::move(request.on_navigation), std::move(request.on_new_window),
                        std::move(request.on_invoke)},
        request.url.str());

    webkit_web_view_load_uri(view.get(), request.url.str().c_str());
    if (s.visible) gtk_widget_show_all(GTK_WIDGET(window));
    else gtk_widget_show(GTK_WIDGET(view.get()));
    return CreatedWindow{native, webview};
  }

 private:
  GtkBackendOptions options_;
};

}  // namespace

std::unique_ptr<WindowBackend> make_gtk_window_backend(GtkBackendOptions options) {
  return std::make_unique<GtkWindowBackend>(std::move(options));
}

}  // namespace minro::platform::gtk
