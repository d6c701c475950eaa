/*
 * Opens the windows that pages ask for: window.open gets a related view that is handed back to
 * WebKit, and a new-window link gets a view that loads the request itself. Each OpenedWindow is
 * allocated with new and never held by its caller; it deletes itself when its GtkWindow is
 * destroyed. Its NavigationGate is built in the initializer list, before the constructor body
 * connects the window's own view handlers, as the gate requires. A related window waits for
 * ready-to-show, while a link window is shown as soon as its load starts.
 */
#include "platform/gtk/opened_window.hpp"

#include "platform/gtk/gobject_ptr.hpp"

namespace minro::platform::gtk {

namespace {

// A size for a page that asked for none.
constexpr int default_width = 1024;
constexpr int default_height = 768;

class OpenedWindow {
 public:
  // `view` is a new, floating web view; the window takes it.
  OpenedWindow(WebKitWebView* opener, WebKitWebView* view, NavigationHandlers handlers)
      : view_(view), window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), gate_(view, std::move(handlers)) {
    // Only the starting size: on_ready_to_show may resize the window to the geometry the page
    // asked for.
    gtk_window_set_default_size(window_, default_width, default_height);
    // The opener's icon: the theme's by name, or the embedded picture.
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(opener)); GTK_IS_WINDOW(top)) {
      // When the opener is not inside a window, get_toplevel returns the view itself,
      // GTK_IS_WINDOW fails, and the new window gets no icon.
      if (const char* name = gtk_window_get_icon_name(GTK_WINDOW(top))) gtk_window_set_icon_name(window_, name);
      else if (GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(top))) gtk_window_set_icon(window_, icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  }
  OpenedWindow(const OpenedWindow&) = delete;
  OpenedWindow& operator=(const OpenedWindow&) = delete;

  void show() { gtk_widget_show_all(GTK_WIDGET(window_)); }

 private:
  static void on_ready_to_show(WebKitWebView* view, gpointer data) {
    auto* self = static_cast<OpenedWindow*>(data);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    // A page that gave no size (zero width or height) keeps the 1024×768 default.
    if (geometry.width > 0 && geometry.height > 0) gtk_window_resize(self->window_, geometry.width, geometry.height);
    self->show();
  }

  static void on_close(WebKitWebView*, gpointer data) {
    gtk_widget_destroy(GTK_WIDGET(static_cast<OpenedWindow*>(data)->window_));
  }

  static void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(static_cast<OpenedWindow*>(data)->window_, title != nullptr ? title : "");
  }

  // The object ends with its window; the web view, still alive here, goes right after.
  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<OpenedWindow*>(data);
    // Disconnected before the delete, so that signals the view may still emit while the window
    // tears it down do not reach the freed object. The gate's destructor then removes its own
    // handlers.
    g_signal_handlers_disconnect_by_data(self->view_, self);
    delete self;
  }

  WebKitWebView* view_;  // owned by window_
  GtkWindow* window_;    // owned by GTK's list of top-level windows until destroyed
  NavigationGate gate_;
};

}  // namespace

WebKitWebView* open_related_window(WebKitWebView* opener, NavigationHandlers handlers) {
  auto content = adopt(webkit_user_content_manager_new());
  // Related to the opener, so no web context is passed. It gets the opener's settings but a new,
  // empty content manager, so none of the main window's injected scripts run in it.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                            content.get(), "settings", webkit_web_view_get_settings(opener), nullptr));
  // Not kept: the object lives until its window's destroy signal. WebKit loads the opened page
  // into the returned view and then emits ready-to-show.
  new OpenedWindow(opener, view, std::move(handlers));
  return view;
}

void open_link_window(WebKitWebView* opener, WebKitURIRequest* request, NavigationHandlers handlers) {
  auto content = adopt(webkit_user_content_manager_new());
  // Not related to the opener but on its web context, so it shares the opener's website data and
  // proxy settings.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(opener),
                                            "user-content-manager", content.get(), "settings",
                                            webkit_web_view_get_settings(opener), nullptr));
  auto* window = new OpenedWindow(opener, view, std::move(handlers));
  webkit_web_view_load_request(view, request);
  // Shown at once, without waiting for a ready-to-show from the page.
  window->show();
}

}  // namespace minro::platform::gtk
