// The program's web view on WebKitGTK: loads the page, asks the navigation and new-window
// handlers, carries the page's calls over the bridge, and delivers events and channel
// messages into the page.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/window_backend.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace minro::platform::gtk {

class GtkNativeWindow;

struct WebviewHandlers {
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  InvokeSinkFn on_invoke;
};

class GtkPageWebview final : public Webview {
 public:
  // Takes a reference of its own to `view`.
  GtkPageWebview(std::string label, std::string window_label, WebKitWebView* view,
                 std::weak_ptr<GtkNativeWindow> window, WebviewHandlers handlers);
  ~GtkPageWebview() override;
  GtkPageWebview(const GtkPageWebview&) = delete;
  GtkPageWebview& operator=(const GtkPageWebview&) = delete;

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }

  void deliver_event(std::string_view event, std::string_view payload_json,
                     std::span<const std::uint64_t> listener_ids) override;
  void deliver_channel_message(std::uint64_t channel_id, std::string_view payload_json) override;
  WebviewPlatformObjects platform_objects() override;

  WebKitWebView* webkit_view() const { return view_.get(); }
  // The URI of the page the web view committed last (empty before the first commit).
  const std::string& committed_uri() const { return committed_uri_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  bool allow_navigation(const char* uri) const;
  // A new window the page asked for: opened in this same web view when the handler allows it.
  void request_new_window(const char* uri);
  void run_in_bridge(const std::string& script);

  std::string label_;
  std::string window_label_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::weak_ptr<GtkNativeWindow> window_;
  WebviewHandlers handlers_;
  std::string committed_uri_;
  bool destroyed_ = false;
};

}  // namespace minro::platform::gtk
