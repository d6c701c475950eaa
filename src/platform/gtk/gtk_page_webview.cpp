/*
 * Connects one WebKitWebView to the program. Handlers connected in the constructor track loads,
 * page messages, web-process ends, mouse buttons and destruction, all with this as data, and the
 * destructor removes them. Each commit records the URI, bumps the document counter and runs the
 * bridge's arm script in the new document. Page messages come through the content manager, are
 * read against the committed URI and handed to on_invoke_ with a reply that can answer the page
 * later. Load failures that need a page, and repeated web-process ends, replace the page with the
 * offline page, and while it is shown the bridge refuses calls.
 */
#include "platform/gtk/gtk_page_webview.hpp"

#include <memory>

#include "platform/core/c_ptr.hpp"
#include "platform/core/gerror_cause.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/json.hpp"
#include "platform/core/log.hpp"
#include "platform/core/url.hpp"
#include "platform/gtk/gtk_native_window.hpp"
#include "platform/gtk/offline_page.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/print/webkit_print_objects.hpp"

namespace minro::platform::gtk {

namespace {

// One pending answer to the bridge: the reply and the script context its value lives in.
class BridgeReply {
 public:
  // Takes its own references to the reply and the script context, so the reply can outlive the
  // signal handler and be answered later from the invoke callback.
  BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}

  void send(const std::string& text) {
    GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
    // The answer reaches the page as a JavaScript string made in the message's own context.
    auto value = adopt(jsc_value_new_string_from_bytes(context_.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }
  // A failure is an answer whose first part is false and whose second is the message as a JSON
  // string, so the text abc travels as "abc" with its quotes.
  void fail(const std::string& message) { send(encode_answer({false, Json(message).dump()})); }

 private:
  c_ptr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace

GtkPageWebview::GtkPageWebview(std::string label, std::string window_label, WebKitWebView* view,
                               std::weak_ptr<GtkNativeWindow> window, WebviewHandlers handlers, std::string app_address)
    : label_(std::move(label)),
      window_label_(std::move(window_label)),
      view_(retain(view)),
      content_manager_(retain(webkit_web_view_get_user_content_manager(view))),
      window_(std::move(window)),
      on_invoke_(std::move(handlers.on_invoke)),
      gate_(view, NavigationHandlers{std::move(handlers.on_navigation), std::move(handlers.on_new_window)}),
      app_address_(std::move(app_address)) {
  // Every handler gets this as data; the destructor disconnects them from both the view and the
  // content manager.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
  // The detailed signal name limits on_message to messages sent to bridge_handler_name.
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
  g_signal_connect(content_manager_.get(), signal.c_str(), G_CALLBACK(on_message), this);
}

GtkPageWebview::~GtkPageWebview() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

void GtkPageWebview::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkPageWebview*>(data);
  // A new load forgets the certificate errors of the previous one, so they only ever describe the
  // load under way.
  if (event == WEBKIT_LOAD_STARTED) self->tls_errors_.reset();
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->committed_uri_ = uri != nullptr ? uri : "";
  // document_ counts commits: the first commit makes it 1, and each later navigation or reload
  // adds one.
  ++self->document_;
  // Only the program loads this address: the navigation policy refuses it to any page.
  self->offline_page_shown_ = self->committed_uri_ == offline_page_address;
  // The arm script runs again in each newly committed document.
  self->run_in_bridge(bridge_arm_script);
}

gboolean GtkPageWebview::on_tls_errors(WebKitWebView*, const char*, GTlsCertificate*, GTlsCertificateFlags errors,
                                       gpointer data) {
  // Kept for the words of the offline page; load-failed follows for the same load.
  static_cast<GtkPageWebview*>(data)->tls_errors_ = errors;
  // FALSE lets WebKit carry on with the failure as usual.
  return FALSE;
}

gboolean GtkPageWebview::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                        gpointer data) {
  auto* self = static_cast<GtkPageWebview*>(data);
  // After destruction, or without an error, WebKit is left to handle the failure itself.
  if (self->destroyed_ || error == nullptr) return FALSE;
  const std::string address = log::address(uri != nullptr ? uri : "");
  auto failure = load_failure(*error, self->tls_errors_);
  // load_failure gives nothing for failures that get no page; those are only logged at debug
  // level.
  if (!failure) {
    log::debug("loading {} stopped: {}", address, gerror_failure(*error).describe());
    return FALSE;  // WebKit shows nothing for these either
  }
  log::warning("the page {} could not be loaded: {}; showing the offline page", address,
               gerror_failure(*error).describe());
  self->show_offline_page(std::move(*failure));
  // TRUE keeps WebKit from showing its own error page.
  return TRUE;
}

void GtkPageWebview::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                               gpointer data) {
  auto* self = static_cast<GtkPageWebview*>(data);
  if (self->destroyed_) return;
  // Any reason other than the memory limit or an API call is treated as a crash.
  const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "used more memory than it may"
                     : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "was ended"
                                                                        : "crashed";
  const std::string address = log::address(self->committed_uri_);
  // Under the offline page the stored failure is shown again directly, without counting toward
  // recovery_.
  if (self->offline_page_shown_) {
    log::warning("the web process {} under the offline page; showing it again", what);
    self->show_offline_page(self->offline_failure_);
    return;
  }
  // recovery_ decides from the time of this end whether one more reload is allowed.
  if (self->recovery_.web_process_ended(PageRecovery::Clock::now()) == PageRecovery::Action::reload) {
    log::warning("the web process of the page {} {}; reloading the page", address, what);
    webkit_web_view_reload(view);
    return;
  }
  log::warning("the web process of the page {} {} again soon after it was reloaded; showing the offline page", address,
               what);
  // A failure is built here because there is no load error to describe.
  self->show_offline_page({"The page stopped working twice in a short time and was not started again.",
                           std::string("The web process ") + what + "."});
}

void GtkPageWebview::show_offline_page(LoadFailure failure) {
  // The HTML is built before failure is moved into offline_failure_, which
  // on_web_process_terminated reuses.
  const std::string html = offline_page_html(failure, app_address_);
  offline_failure_ = std::move(failure);
  // Loaded under offline_page_address, so the commit it causes sets offline_page_shown_ in
  // on_load_changed.
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), std::string(offline_page_address).c_str(), nullptr);
}

gboolean GtkPageWebview::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
  auto* self = static_cast<GtkPageWebview*>(data);
  // The reply is wrapped first so that every path below can answer the page.
  auto answer = std::make_unique<BridgeReply>(reply, jsc_value_get_context(value));
  // Only string messages are accepted, and only while a handler exists and the view is alive.
  if (self->destroyed_ || !self->on_invoke_ || !jsc_value_is_string(value)) {
    answer->fail("invalid bridge message");
    return TRUE;
  }
  if (self->offline_page_shown_) {
    answer->fail("the offline page has no script interface");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  // The message is read against the committed URI, and the origin it yields is what the handler
  // receives.
  auto call = read_bridge_message(text.get(), self->committed_uri_);
  if (!call) {
    answer->fail(call.error().message);
    return TRUE;
  }
  // The callback owns the reply, so the handler may answer after on_message has returned.
  self->on_invoke_(std::move(call->request), std::move(call->origin),
                   [answer = std::move(answer)](InvokeResponse response) { answer->send(encode_answer(response)); });
  return TRUE;
}

gboolean GtkPageWebview::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkPageWebview*>(data);
  auto window = self->window_.lock();
  // Only single presses count, not the double- and triple-click events GDK also delivers; the weak
  // pointer may find the window already gone.
  if (window && event->type == GDK_BUTTON_PRESS) {
    window->note_button_press(
        ButtonPress{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time});
  }
  // FALSE lets the web view still receive the click.
  return FALSE;
}

gboolean GtkPageWebview::on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  if (auto window = static_cast<GtkPageWebview*>(data)->window_.lock()) window->note_button_release();
  return FALSE;
}

// From now on, script runs and platform objects are skipped.
void GtkPageWebview::on_destroy(GtkWidget*, gpointer data) { static_cast<GtkPageWebview*>(data)->destroyed_ = true; }

void GtkPageWebview::run_in_bridge(const std::string& script) {
  if (destroyed_) return;
  // Runs in the bridge_world_name script world with no callback, so its result and any error are
  // ignored.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), bridge_world_name,
                                      nullptr, nullptr, nullptr, nullptr);
}

void GtkPageWebview::deliver_event(std::string_view event, std::string_view payload_json,
                                   std::span<const std::uint64_t> listener_ids) {
  run_in_bridge(event_script(event, payload_json, listener_ids));
}

void GtkPageWebview::deliver_to_channel(std::uint64_t channel_id, std::string_view payload_json) {
  run_in_bridge(channel_script(channel_id, payload_json));
}

WebviewPlatformObjects GtkPageWebview::platform_objects() {
  if (destroyed_) return {};
  // Once the view is destroyed, an empty set is returned instead.
  return make_webkit_print_objects(view_.get());
}

}  // namespace minro::platform::gtk
