/*
 * Holds the shared application state behind a shared_ptr used by AppHandle, App and
 * WebviewWindowBuilder; work posted to the main thread keeps only a weak_ptr and does nothing once
 * the state is gone. AppBuilder::build fills the state, starts the backend and adds the built-in
 * event and window modules before the program's plugins. App::run then opens the configured
 * windows, runs the setup hook and spins the GLib loop. Page calls come from the backend through
 * each window's on_invoke callback into handle_invoke, which checks permissions and routes them.
 * The mutex guards windows, listeners and services; the plugin list is touched on the main thread
 * only.
 */
#include "platform/core/app.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/core/builtin_modules.hpp"
#include "platform/core/c_ptr.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/core/main_thread.hpp"

namespace minro::platform {

namespace detail {

// One listener a page registered: event_id is the framework's id used for removal, handler is the
// page's own number handed back on delivery.
struct PageListener {
  std::uint64_t event_id;
  std::uint64_t handler;
  std::uint64_t document;  // of the web view, when the page listened
};

// A window with its web views; build records exactly one web view per entry.
struct WindowEntry {
  std::shared_ptr<Window> window;
  std::vector<std::shared_ptr<Webview>> webviews;
};

struct AppState {
  AppContext context;
  std::unique_ptr<WindowBackend> backend;
  // Null unless AppBuilder::runtime was called; AppHandle::runtime then falls back to the global
  // run time.
  Runtime* runtime = nullptr;
  CommandHandler command_handler;
  SetupHook setup_hook;
  std::vector<std::unique_ptr<Plugin>> plugins;  // main thread only

  mutable std::mutex mutex;
  std::map<std::string, WindowEntry> windows;  // by window label
  // Keyed by web view label, then by event name; std::less<> allows lookups by string_view.
  std::map<std::string, std::map<std::string, std::vector<PageListener>, std::less<>>> page_listeners;
  std::map<std::string, std::vector<NativeListener>, std::less<>> native_listeners;
  std::map<std::type_index, std::shared_ptr<void>> services;
  // Atomic so listener ids can be taken without the lock; ids start at 1.
  std::atomic<std::uint64_t> next_id{1};
  // Set by the first successful build, so windows closing can end the program only after one
  // existed.
  bool had_window = false;

  c_ptr<GMainLoop, g_main_loop_unref> loop;
  std::atomic<int> exit_code{0};
  // Set by exit and ~App; run, run_on_main_thread and run_on_webview check it.
  std::atomic<bool> exiting{false};

  // The window and web view of `webview`, under the lock.
  std::optional<WebviewWindow> webview_window_locked(const Webview& webview) const {
    // Caller holds the mutex. The web view is matched by pointer, not label, so a different web
    // view bearing the same label does not count.
    auto it = windows.find(webview.window_label());
    if (it == windows.end()) return std::nullopt;
    const auto& entry = it->second;
    auto found =
        std::find_if(entry.webviews.begin(), entry.webviews.end(), [&](const auto& w) { return w.get() == &webview; });
    if (found == entry.webviews.end()) return std::nullopt;
    // With build's single web view per window, this is true exactly when the web view's label
    // equals the window's.
    bool all_own_label = std::all_of(entry.webviews.begin(), entry.webviews.end(),
                                     [&](const auto& w) { return w->label() == it->first; });
    return WebviewWindow{entry.window, *found, all_own_label};
  }
};

}  // namespace detail

using detail::AppState;

// For example "app:ready" and "a/b-c_1" pass, while "" and "app ready" fail.
bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

// ---- AppHandle ----

const ShellConfig& AppHandle::config() const { return state_->context.config; }
const PackageIdentity& AppHandle::package_identity() const { return state_->context.package_identity; }
Runtime& AppHandle::runtime() const { return state_->runtime ? *state_->runtime : Runtime::global(); }

Result<> AppHandle::emit(std::string_view event, std::string payload_json) const {
  if (!is_valid_event_name(event)) {
    return fail_invalid("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  // The name check is the only failure the caller sees; delivery happens later on the main thread
  // and is skipped if the application is gone by then.
  std::weak_ptr<AppState> weak = state_;
  main_thread::post([weak, event = std::string(event), payload = std::move(payload_json)] {
    auto state = weak.lock();
    if (!state) return;
    // Targets are gathered under the lock and called after it is released, so a listener may
    // itself emit, listen or add page listeners without deadlocking.
    std::vector<std::pair<std::shared_ptr<Webview>, std::vector<std::uint64_t>>> targets;
    std::vector<NativeListener> natives;
    {
      std::lock_guard lock(state->mutex);
      for (const auto& [label, entry] : state->windows) {
        for (const auto& webview : entry.webviews) {
          auto by_webview = state->page_listeners.find(webview->label());
          if (by_webview == state->page_listeners.end()) continue;
          auto listeners = by_webview->second.find(event);
          if (listeners == by_webview->second.end()) continue;
          // A listener of an earlier document went with it: the page shown now registered
          // none of them, and may not even be one the program trusts.
          std::erase_if(listeners->second, [&](const auto& l) { return l.document != webview->document(); });
          // The erase edits the stored list, so stale listeners are pruned for good rather than
          // skipped once.
          if (listeners->second.empty()) continue;
          std::vector<std::uint64_t> handlers;
          for (const auto& l : listeners->second) handlers.push_back(l.handler);
          targets.emplace_back(webview, std::move(handlers));
        }
      }
      if (auto it = state->native_listeners.find(event); it != state->native_listeners.end()) {
        natives = it->second;
      }
    }
    // Web views are reached in window-label order, then native listeners in the order they were
    // added.
    for (const auto& [webview, handlers] : targets) webview->deliver_event(event, payload, handlers);
    for (const auto& listener : natives) listener(payload);
  });
  return {};
}

// Native listeners are never removed; adding the same one twice calls it twice.
void AppHandle::listen(std::string event, NativeListener listener) const {
  std::lock_guard lock(state_->mutex);
  state_->native_listeners[std::move(event)].push_back(std::move(listener));
}

std::uint64_t AppHandle::add_page_listener(const Webview& webview, std::string event, std::uint64_t handler) const {
  std::uint64_t id = state_->next_id++;
  // The document is read at registration so emit can drop the listener once the web view shows
  // another page.
  const std::uint64_t document = webview.document();
  std::lock_guard lock(state_->mutex);
  state_->page_listeners[webview.label()][std::move(event)].push_back({id, handler, document});
  return id;
}

// An unknown label, event or id is ignored without error.
void AppHandle::remove_page_listener(const std::string& webview_label, std::string_view event,
                                     std::uint64_t event_id) const {
  std::lock_guard lock(state_->mutex);
  auto by_webview = state_->page_listeners.find(webview_label);
  if (by_webview == state_->page_listeners.end()) return;
  auto listeners = by_webview->second.find(event);
  if (listeners == by_webview->second.end()) return;
  std::erase_if(listeners->second, [&](const auto& l) { return l.event_id == event_id; });
}

// Scans every web view; the first one bearing the label decides the result, which is empty when
// its window is not a webview window.
std::optional<WebviewWindow> AppHandle::get_webview_window(std::string_view label) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& [window_label, entry] : state_->windows) {
    for (const auto& webview : entry.webviews) {
      if (webview->label() != label) continue;
      auto found = state_->webview_window_locked(*webview);
      if (found && found->is_webview_window) return found;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

Result<WebviewWindowBuilder> AppHandle::webview_window_builder(WindowSettings settings) const {
  std::lock_guard lock(state_->mutex);
  // Rejects only labels of windows already built.
  if (state_->windows.contains(settings.label)) {
    return fail(fmt::format("a window with label `{}` already exists", settings.label));
  }
  return WebviewWindowBuilder(state_, std::move(settings));
}

// Not locked, since the plugin list is main-thread only. The plugin's entry in plugin_settings is
// passed by its name, or null when absent; a plugin whose setup fails is destroyed on return and
// never kept.
Result<> AppHandle::add_plugin(std::unique_ptr<Plugin> plugin) const {
  const std::string name = plugin->name();
  for (const auto& existing : state_->plugins) {
    if (existing->name() == name) return fail(fmt::format("plugin `{}` is already added", name));
  }
  const auto& settings = state_->context.config.plugin_settings;
  auto it = settings.find(name);
  AppHandle self(state_);
  if (auto set_up = plugin->setup(self, it == settings.end() ? nullptr : &it->second); !set_up) {
    return std::unexpected(set_up.error().within(fmt::format("plugin `{}` failed to set up", name)));
  }
  state_->plugins.push_back(std::move(plugin));
  return {};
}

void AppHandle::manage_any(std::type_index type, std::shared_ptr<void> service) const {
  std::lock_guard lock(state_->mutex);
  state_->services[type] = std::move(service);
}

std::shared_ptr<void> AppHandle::service_any(std::type_index type) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->services.find(type);
  return it == state_->services.end() ? nullptr : it->second;
}

bool AppHandle::run_on_main_thread(std::move_only_function<void()> fn) const {
  // Refused after exit or ~App; otherwise posted without waiting.
  if (state_->exiting) return false;
  main_thread::post(std::move(fn));
  return true;
}

bool AppHandle::run_on_webview(const std::shared_ptr<Webview>& webview,
                               std::move_only_function<void(WebviewPlatformObjects)> fn) const {
  // Checked now so a closed web view gives false at once, and checked again on the main thread
  // because it may close in between.
  if (!webview || state_->exiting) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->webview_window_locked(*webview)) return false;
  }
  std::weak_ptr<AppState> weak_state = state_;
  std::weak_ptr<Webview> weak_webview = webview;
  main_thread::post([weak_state, weak_webview, fn = std::move(fn)]() mutable {
    auto state = weak_state.lock();
    auto target = weak_webview.lock();
    if (!state || !target) return;
    {
      std::lock_guard lock(state->mutex);
      if (!state->webview_window_locked(*target)) return;
    }
    fn(target->platform_objects());
  });
  return true;
}

void AppHandle::exit(int code) const {
  // The code is stored before the quit is posted, so run returns it after the loop ends.
  state_->exit_code = code;
  state_->exiting = true;
  std::weak_ptr<AppState> weak = state_;
  main_thread::post([weak] {
    if (auto state = weak.lock(); state && state->loop) g_main_loop_quit(state->loop.get());
  });
}

void AppHandle::handle_invoke(const std::shared_ptr<Webview>& from, InvokeRequest request, PageOrigin origin,
                              InvokeResponder::Sink sink) const {
  // Answers go back on the main thread, whichever thread gives them.
  auto shared_sink = std::make_shared<InvokeResponder::Sink>(std::move(sink));
  // The sink sits behind a shared_ptr so the posted lambda can carry it when the answer comes from
  // another thread.
  InvokeResponder responder(request.command, [shared_sink](InvokeResponse response) {
    if (main_thread::is_current()) {
      (*shared_sink)(std::move(response));
    } else {
      main_thread::post(
          [shared_sink, response = std::move(response)]() mutable { (*shared_sink)(std::move(response)); });
    }
  });

  std::optional<WebviewWindow> caller;
  {
    std::lock_guard lock(state_->mutex);
    // A web view no longer on record is answered with an error before any permission check or
    // handler.
    caller = state_->webview_window_locked(*from);
  }
  if (!caller) {
    responder.reject_text("the calling web view is gone");
    return;
  }
  // The check reads only what the framework itself knows of the caller: the page origin
  // the backend established and the labels of the web view and window on record. The
  // request's command name is what is checked; its payload and headers are never read here.
  InvokeCaller who{std::move(origin.url), origin.framework_local, caller->window->label(), caller->webview->label()};
  // The grants returned for this caller travel with the Invocation to whichever handler takes it.
  auto grants = check_invoke(state_->context.permission_set, state_->context.config.frontend_url, request.command, who);
  if (!grants) {
    // Refused: answered here; no plugin and no command handler sees the call.
    responder.reject_text(grants.error().message);
    return;
  }

  // Copied because request.command moves into the invocation but is still needed for routing and
  // the not-found message.
  const std::string command = request.command;
  Invocation invocation{InvokeMessage{std::move(request.command), std::move(request.payload),
                                      std::move(request.headers), std::move(*caller)},
                        std::move(responder), std::move(*grants)};

  // Example: "plugin:window|set_title" drops the 7-character prefix, giving plugin "window" and
  // command "set_title". A "plugin:" name without '|', an unknown plugin, or a plugin that
  // declines all end at not found; such names never reach the command handler.
  if (std::string_view name = command; name.starts_with("plugin:")) {
    name.remove_prefix(7);
    auto bar = name.find('|');
    if (bar != std::string_view::npos) {
      auto plugin_name = name.substr(0, bar);
      auto plugin_command = name.substr(bar + 1);
      for (const auto& plugin : state_->plugins) {
        if (plugin->name() == plugin_name) {
          // Declining leaves the invocation untouched, so its responder still answers below.
          if (plugin->invoke(plugin_command, std::move(invocation))) return;
          break;
        }
      }
    }
  } else if (state_->command_handler && state_->command_handler(std::move(invocation))) {
    return;
  }
  invocation.responder.reject_text(fmt::format("Command {} not found", command));
}

// ---- WebviewWindowBuilder ----

WebviewWindowBuilder::WebviewWindowBuilder(std::shared_ptr<AppState> app, WindowSettings settings)
    : app_(std::move(app)), settings_(std::move(settings)) {}

WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  on_navigation_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_new_window(NewWindowHandler handler) {
  on_new_window_ = std::move(handler);
  return *this;
}

namespace {

std::optional<Url> resolve_page(const Url& base, const std::string& page) {
  if (auto absolute = Url::parse(page)) return absolute;
  GErrorPtr error;
  GCharPtr joined(g_uri_resolve_relative(base.str().c_str(), page.c_str(), G_URI_FLAGS_ENCODED, out_ptr(error)));
  if (!joined) return std::nullopt;
  return Url::parse(joined.get());
}

}  // namespace

Result<WebviewWindow> WebviewWindowBuilder::build() {
  // A local copy keeps the state alive for the whole build.
  auto state = app_;
  auto url = resolve_page(state->context.config.frontend_url, settings_.url);
  if (!url) return fail(fmt::format("invalid page address `{}`", settings_.url));

  WindowCreateRequest request;
  request.settings = settings_;
  request.url = *url;
  // Without a handler every navigation is allowed.
  request.on_navigation = on_navigation_ ? on_navigation_ : NavigationHandler([](const Url&) { return true; });
  request.on_new_window = on_new_window_;
  if (state->context.config.with_global_api) request.init_scripts = state->context.global_api_scripts;
  request.icon = state->context.default_window_icon;

  // The backend calls back with calls from this web view; it exists only after creation.
  auto self = std::make_shared<std::weak_ptr<Webview>>();
  std::weak_ptr<AppState> weak_state = state;
  // A call arriving before self is filled in, or after the web view or the application is gone, is
  // answered with an error at once.
  request.on_invoke = [weak_state, self](InvokeRequest call, PageOrigin origin, InvokeResponder::Sink sink) {
    auto app = weak_state.lock();
    auto webview = self->lock();
    if (!app || !webview) {
      sink({false, Json("the calling web view is gone").dump()});
      return;
    }
    AppHandle(app).handle_invoke(webview, std::move(call), std::move(origin), std::move(sink));
  };
  const std::string label = settings_.label;
  // Removes the window and the page listeners of its web views, then decides on exit after
  // releasing the lock, since exit posts work.
  request.on_destroyed = [weak_state, label] {
    auto app = weak_state.lock();
    if (!app) return;
    bool last = false;
    {
      std::lock_guard lock(app->mutex);
      if (auto it = app->windows.find(label); it != app->windows.end()) {
        for (const auto& webview : it->second.webviews) app->page_listeners.erase(webview->label());
        app->windows.erase(it);
      }
      // Requires had_window so an empty map before any window was built does not count.
      last = app->had_window && app->windows.empty();
    }
    // Closing the last window ends the program, as users expect of a one-window program.
    if (last) AppHandle(app).exit(0);
  };

  auto created = state->backend->create_window(std::move(request));
  // On failure nothing is recorded and self stays empty.
  if (!created) return std::unexpected(created.error());
  *self = created->webview;
  {
    std::lock_guard lock(state->mutex);
    // Recorded only after the backend succeeded, under the window's label.
    state->windows[label] = detail::WindowEntry{created->window, {created->webview}};
    state->had_window = true;
  }
  return WebviewWindow{created->window, created->webview, created->webview->label() == label};
}

// ---- App and AppBuilder ----

App::~App() {
  // A moved-from App has no state and releases nothing.
  if (!state_) return;
  // Everything is swapped out under the lock and destroyed at the end of the destructor, after the
  // lock is released, so destructors that call back into handles do not deadlock. Locals go in
  // reverse order: native listeners, windows, services, then plugins.
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::map<std::type_index, std::shared_ptr<void>> services;
  std::map<std::string, detail::WindowEntry> windows;
  std::map<std::string, std::vector<NativeListener>, std::less<>> natives;
  {
    std::lock_guard lock(state_->mutex);
    services.swap(state_->services);
    windows.swap(state_->windows);
    natives.swap(state_->native_listeners);
    state_->page_listeners.clear();
  }
  // Outside the lock because plugins are main-thread only.
  plugins.swap(state_->plugins);
  // Cleared so whatever the hook and handler captured is released now, even while handles keep the
  // state alive.
  state_->setup_hook = nullptr;
  state_->command_handler = nullptr;
  // Handles that outlive the App then refuse new main-thread work.
  state_->exiting = true;
}

int App::run() {
  main_thread::bind_current_thread();
  auto state = state_;
  state->loop.reset(g_main_loop_new(g_main_context_default(), FALSE));
  // Posted so startup runs once the loop spins; a window that fails to build or a failing hook
  // ends the program through fatal.
  main_thread::post([state] {
    AppHandle handle(state);
    // The configured windows marked `create` open before the setup hook runs, so the hook
    // finds them; the others are the program's to build.
    for (const auto& settings : state->context.config.windows) {
      if (!settings.create) continue;
      auto builder = handle.webview_window_builder(settings);
      // A builder error is carried as a failed build so both cases report through the same
      // message.
      auto built = builder ? builder->build() : Result<WebviewWindow>(std::unexpected(builder.error()));
      if (!built) fatal(fmt::format("failed to create window `{}`: {}", settings.label, built.error().describe()));
    }
    if (!state->setup_hook) return;
    if (auto result = state->setup_hook(handle); !result) {
      fatal(fmt::format("Failed to setup app: error encountered during setup hook: {}", result.error().describe()));
    }
  });
  // When exit was already requested the loop never starts and the stored code is returned at once.
  if (!state->exiting) g_main_loop_run(state->loop.get());
  return state->exit_code;
}

AppBuilder::AppBuilder() = default;

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::runtime(Runtime& runtime) {
  runtime_ = &runtime;
  return *this;
}

Result<App> AppBuilder::build(AppContext context, std::unique_ptr<WindowBackend> backend) {
  if (!backend) return fail("no window backend");
  // Binding here lets plugin setup below run as main-thread code before run is called.
  main_thread::bind_current_thread();
  auto state = std::make_shared<AppState>();
  state->context = std::move(context);
  state->backend = std::move(backend);
  state->runtime = runtime_;
  state->command_handler = std::move(handler_);
  state->setup_hook = std::move(setup_);
  // The backend is started before any plugin is set up.
  if (auto init = state->backend->init(); !init) return std::unexpected(init.error());

  AppHandle handle(state);
  // Made first so that a plugin that fails to set up releases the ones already set up,
  // which hold handles to the application.
  App app(state);
  std::vector<std::unique_ptr<Plugin>> plugins;
  // Built-in modules come first, so a program plugin with one of their names fails as already
  // added.
  plugins.push_back(make_event_module());
  plugins.push_back(make_window_module());
  for (auto& plugin : plugins_) plugins.push_back(std::move(plugin));
  plugins_.clear();
  for (auto& plugin : plugins) {
    // On the first failure the remaining plugins are dropped and the App's destructor releases
    // those already added.
    if (auto added = handle.add_plugin(std::move(plugin)); !added) return std::unexpected(added.error());
  }
  return app;
}

}  // namespace minro::platform
