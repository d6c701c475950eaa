// The program's web view on WebKitGTK: loads the page, lets its navigation gate ask the
// navigation and new-window handlers, carries the page's calls over the bridge, and delivers
// events and channel messages into the page. When the page cannot be loaded, or its web process ends twice in
// a short time, it shows the offline page (offline_page.hpp) instead of WebKit's raw error.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/window_backend.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/load_failure.hpp"
#include "platform/gtk/navigation_gate.hpp"
#include "platform/gtk/page_recovery.hpp"

namespace minro::platform::gtk {

class GtkNativeWindow;

struct WebviewHandlers {
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  InvokeSinkFn on_invoke;
};

class GtkPageWebview final : public Webview {
 public:
  // Takes a reference of its own to `view`. `app_address` is what the offline page's
  // "Try again" loads: the web application's own address.
  GtkPageWebview(std::string label, std::string window_label, WebKitWebView* view,
                 std::weak_ptr<GtkNativeWindow> window, WebviewHandlers handlers, std::string app_address);
  ~GtkPageWebview() override;
  GtkPageWebview(const GtkPageWebview&) = delete;
  GtkPageWebview& operator=(const GtkPageWebview&) = delete;

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }

  void deliver_event(std::string_view event, std::string_view payload_json,
                     std::span<const std::uint64_t> listener_ids) override;
  std::uint64_t document() const override { return document_; }
  WebviewPlatformObjects platform_objects() override;

  WebKitWebView* webkit_view() const { return view_.get(); }
  // The URI of the page the web view committed last (empty before the first commit).
  const std::string& committed_uri() const { return committed_uri_; }

 protected:
  void deliver_to_channel(std::uint64_t channel_id, std::string_view payload_json) override;

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer);
  static gboolean on_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  void run_in_bridge(const std::string& script);
  void show_offline_page(LoadFailure failure);

  std::string label_;
  std::string window_label_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::weak_ptr<GtkNativeWindow> window_;
  InvokeSinkFn on_invoke_;
  NavigationGate gate_;
  std::string committed_uri_;
  std::uint64_t document_ = 0;  // counts the commits
  std::string app_address_;
  bool offline_page_shown_ = false;
  LoadFailure offline_failure_;                     // what the offline page shown last says
  std::optional<GTlsCertificateFlags> tls_errors_;  // of the load under way
  PageRecovery recovery_;
  bool destroyed_ = false;
};

}  // namespace minro::platform::gtk
