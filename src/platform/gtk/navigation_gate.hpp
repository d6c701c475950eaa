// Where a web view may go: the navigation handler decides for the window's own (top-level)
// navigations, the new-window handler for requests of new windows; the navigations of the
// page's frames load as the web view loads them and reach neither handler.
//
// WebKitGTK asks before every navigation, of the top frame and of each frame alike, and its
// navigation action does not say which frame navigates. What the engine does tell, and
// where the gate reads it:
// - a redirect carries the engine's Sec-Fetch-Dest header ("document" for the top frame,
//   "iframe" for a frame), which a page cannot set: decided at the redirect, before the
//   redirected request goes out;
// - a load that gets a response (http, https, data, blob, file) is told apart at its
//   response (the main frame's main resource): until then it goes on as a frame's load
//   would, so a refused top-level address has been requested once (nothing of it is
//   shown) before the desktop's handler gets it; a top-level load that fails before any
//   response (the host cannot be reached) is decided at its failure;
// - an address that never gets a response (tel:, mailto:, about: and other schemes) cannot
//   be told apart: a click decides. With a click it counts as the window's navigation;
//   without one, about: loads as the web view would and the rest is dropped (a frame can
//   show none of them, and the top frame would only show an error page).
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/core/window_backend.hpp"

namespace minro::platform::gtk {

struct NavigationHandlers {
  NavigationHandler on_navigation;  // none: every navigation goes on
  NewWindowHandler on_new_window;   // none: no window opens
};

class NavigationGate {
 public:
  // Watches `view`, which must outlive the gate. Its load-failed handler must run before the
  // view's others: the gate has to be made before they are connected.
  NavigationGate(WebKitWebView* view, NavigationHandlers handlers);
  ~NavigationGate();
  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer);

  void decide_navigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
  gboolean decide_response(WebKitPolicyDecision* decision);
  void decide_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
  // The handlers, for an address as WebKit gives it; an address we cannot read is refused.
  bool window_may_show(const char* uri);
  bool new_window_allowed(const char* uri);

  WebKitWebView* view_;
  NavigationHandlers handlers_;
  // The top frame's address the handler decided last (at its navigation, its response or its
  // failure): it is not asked about again for the same load.
  std::optional<std::string> decided_top_;
};

}  // namespace minro::platform::gtk
