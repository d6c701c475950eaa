#include "platform/gtk/navigation_gate.hpp"

#include <array>
#include <string_view>

#include "platform/core/log.hpp"
#include "platform/core/url.hpp"
#include "platform/gtk/load_failure.hpp"
#include "platform/gtk/opened_window.hpp"

namespace minro::platform::gtk {

namespace {

enum class Frame { top, sub, untold };

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

// Only a redirect has been through the network stack, which marks the request with its
// destination; a first request has no such header yet.
Frame frame_of(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_redirect(action)) return Frame::untold;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* destination = headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (destination == nullptr) return Frame::untold;
  return std::string_view(destination) == "document" ? Frame::top : Frame::sub;
}

// Schemes whose load gets a response, at which the engine tells the main frame apart.
bool gets_a_response(std::string_view scheme) {
  constexpr std::array<std::string_view, 5> schemes = {"https", "http", "data", "blob", "file"};
  for (std::string_view s : schemes) {
    if (scheme == s) return true;
  }
  return false;
}

std::string_view scheme_of(const char* uri) {
  std::string_view text = uri != nullptr ? uri : "";
  const auto colon = text.find(':');
  return colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
}

void use_if(WebKitPolicyDecision* decision, bool allowed) {
  if (allowed) webkit_policy_decision_use(decision);
  else webkit_policy_decision_ignore(decision);
}

}  // namespace

NavigationGate::NavigationGate(WebKitWebView* view, NavigationHandlers handlers)
    : view_(view), handlers_(std::move(handlers)) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
}

NavigationGate::~NavigationGate() { g_signal_handlers_disconnect_by_data(view_, this); }

bool NavigationGate::window_may_show(const char* uri) {
  auto url = uri != nullptr ? Url::parse(uri) : std::nullopt;
  if (!url) {
    log::debug("a navigation to an address the program cannot read was refused");
    return false;
  }
  return !handlers_.on_navigation || handlers_.on_navigation(*url);
}

bool NavigationGate::new_window_allowed(const char* uri) {
  auto url = uri != nullptr ? Url::parse(uri) : std::nullopt;
  if (!url) {
    log::debug("a new window for an address the program cannot read was refused");
    return false;
  }
  return handlers_.on_new_window && handlers_.on_new_window(*url, NewWindowFeatures{}) == NewWindowResponse::allow;
}

gboolean NavigationGate::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer data) {
  auto* self = static_cast<NavigationGate*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      self->decide_navigation(decision, webkit_navigation_policy_decision_get_navigation_action(
                                            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      self->decide_new_window(decision, webkit_navigation_policy_decision_get_navigation_action(
                                            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return self->decide_response(decision);
  }
  return FALSE;
}

void NavigationGate::decide_navigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  const char* uri = request_uri(action);
  switch (frame_of(action)) {
    case Frame::top:
      if (uri != nullptr) decided_top_ = uri;
      use_if(decision, window_may_show(uri));
      return;
    case Frame::sub: webkit_policy_decision_use(decision); return;
    case Frame::untold: break;
  }
  const std::string_view scheme = scheme_of(uri);
  if (gets_a_response(scheme)) {
    // Decided at its response when it turns out to be the top frame's.
    webkit_policy_decision_use(decision);
    return;
  }
  if (webkit_navigation_action_is_user_gesture(action)) {
    use_if(decision, window_may_show(uri));
    return;
  }
  if (scheme == "about") {
    webkit_policy_decision_use(decision);
    return;
  }
  log::debug("a navigation to a {} address without a click was dropped: a frame cannot show it", scheme);
  webkit_policy_decision_ignore(decision);
}

gboolean NavigationGate::decide_response(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const bool decided = decided_top_ && uri != nullptr && *decided_top_ == uri;
  if (!decided && uri != nullptr) decided_top_ = uri;
  if (decided || window_may_show(uri)) return FALSE;  // WebKit's own handling: show or download
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Only the main frame's loads fail here. One that failed before its response (a host that
// cannot be reached) had not been decided: refused, it goes to the desktop's handler and the
// page stays as it is, with no error page; allowed, the view's own handling goes on.
gboolean NavigationGate::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                        gpointer data) {
  auto* self = static_cast<NavigationGate*>(data);
  if (uri == nullptr || error == nullptr || (self->decided_top_ && *self->decided_top_ == uri)) return FALSE;
  if (!load_failure(*error, std::nullopt)) return FALSE;  // replaced, stopped or taken over: not a failure
  self->decided_top_ = uri;
  return self->window_may_show(uri) ? FALSE : TRUE;
}

// A link to a new window (target=_blank, a middle click) comes here; window.open goes to
// `create` straight.
void NavigationGate::decide_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  webkit_policy_decision_ignore(decision);
  if (new_window_allowed(request_uri(action))) {
    open_link_window(view_, webkit_navigation_action_get_request(action), handlers_);
  }
}

GtkWidget* NavigationGate::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<NavigationGate*>(data);
  if (!self->new_window_allowed(request_uri(action))) return nullptr;
  return GTK_WIDGET(open_related_window(view, self->handlers_));
}

}  // namespace minro::platform::gtk
