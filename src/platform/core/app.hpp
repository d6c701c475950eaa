// The application: built from an AppContext with its plugins, setup hook and command
// handler; runs the GLib main loop on the main thread. AppHandle is the copyable handle to
// it, usable from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/app_context.hpp"
#include "platform/core/invoke.hpp"
#include "platform/core/plugin.hpp"
#include "platform/core/result.hpp"
#include "platform/core/runtime.hpp"
#include "platform/core/window_backend.hpp"

namespace minro::platform {

namespace detail {
struct AppState;
}

class AppHandle;
using SetupHook = std::function<Result<>(AppHandle&)>;
// Takes the call (moving from it) and returns true, or returns false leaving it untouched.
using CommandHandler = std::function<bool(Invocation&&)>;
using NativeListener = std::function<void(std::string_view payload_json)>;

class WebviewWindowBuilder {
 public:
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  WebviewWindowBuilder& on_new_window(NewWindowHandler handler);
  Result<WebviewWindow> build();

 private:
  friend class AppHandle;
  WebviewWindowBuilder(std::shared_ptr<detail::AppState> app, WindowSettings settings);
  std::shared_ptr<detail::AppState> app_;
  WindowSettings settings_;
  NavigationHandler on_navigation_;
  NewWindowHandler on_new_window_;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

  const ShellConfig& config() const;
  const PackageIdentity& package_identity() const;
  Runtime& runtime() const;

  // Application-wide event: to the page's listeners of `event` in every web view, in
  // order, then to native listeners. Names are ASCII letters, digits, '-', '/', ':', '_'.
  Result<> emit(std::string_view event, std::string payload_json) const;
  void listen(std::string event, NativeListener listener) const;

  // The window whose web view bears `label`, with that web view.
  std::optional<WebviewWindow> get_webview_window(std::string_view label) const;
  // A builder for a window with one web view; an error when the label is taken.
  Result<WebviewWindowBuilder> webview_window_builder(WindowSettings settings) const;

  // Main thread only: the plugin is set up before this returns.
  Result<> add_plugin(std::unique_ptr<Plugin> plugin) const;

  // Services that plugins offer to the program.
  template <class T>
  void manage(std::shared_ptr<T> service) const {
    manage_any(typeid(T), std::static_pointer_cast<void>(std::move(service)));
  }
  template <class T>
  std::shared_ptr<T> service() const {
    return std::static_pointer_cast<T>(service_any(typeid(T)));
  }

  // Runs `fn` on the main thread later; false when the application is gone.
  bool run_on_main_thread(std::move_only_function<void()> fn) const;
  // Hands `fn` over to the main thread with the platform objects of `webview`; false at
  // once when that web view is gone. When the web view closes before `fn` runs, `fn` is
  // dropped unrun.
  bool run_on_webview(const std::shared_ptr<Webview>& webview,
                      std::move_only_function<void(WebviewPlatformObjects)> fn) const;

  // Ends the event loop; the process ends with `code`.
  void exit(int code) const;

  // The framework side of one call from a page (the backend's sink). Main thread.
  // Checks the call against the permission set with `origin` and the labels of `from`
  // (never with anything inside `request` but the command name), then routes it:
  // "plugin:NAME|COMMAND" to plugin NAME, other names to the command handler. A refused
  // call is answered "Command NAME not allowed by ACL" and reaches neither; a call that
  // nobody takes is answered "Command NAME not found".
  void handle_invoke(const std::shared_ptr<Webview>& from, InvokeRequest request, PageOrigin origin,
                     InvokeResponder::Sink sink) const;

  // Event listeners the page registered (the event module's bookkeeping). Main thread. A
  // listener belongs to the document `webview` shows now and is dropped with it.
  std::uint64_t add_page_listener(const Webview& webview, std::string event, std::uint64_t handler) const;
  void remove_page_listener(const std::string& webview_label, std::string_view event, std::uint64_t event_id) const;

 private:
  friend class App;
  void manage_any(std::type_index type, std::shared_ptr<void> service) const;
  std::shared_ptr<void> service_any(std::type_index type) const;

  std::shared_ptr<detail::AppState> state_;
};

class App {
 public:
  App(App&&) noexcept = default;
  App& operator=(App&&) noexcept = default;
  // Releases the plugins, services, windows and handlers, which may hold handles to the
  // application themselves.
  ~App();

  // Records the calling thread as the main thread and runs the loop until exit; returns
  // the exit code. The setup hook runs once when the loop is ready.
  int run();
  AppHandle handle() const { return AppHandle(state_); }

 private:
  friend class AppBuilder;
  explicit App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::AppState> state_;
};

class AppBuilder {
 public:
  AppBuilder();
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(CommandHandler handler);
  // Tests run the application on their own run time; the program uses the global one.
  AppBuilder& runtime(Runtime& runtime);
  // Checks the context, starts the windowing backend and sets up the plugins.
  Result<App> build(AppContext context, std::unique_ptr<WindowBackend> backend);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
  Runtime* runtime_ = nullptr;
};

// Event names: non-empty, ASCII letters, digits, '-', '/', ':' and '_' only.
bool is_valid_event_name(std::string_view name);

}  // namespace minro::platform
