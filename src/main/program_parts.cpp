// The real parts of the program, as app_main and the setup hook put them together.
#include <asio/awaitable.hpp>

#include <mutex>
#include <optional>

#include "config/build_app_context.hpp"
#include "main/app_main.hpp"
#include "main/command_dispatcher.hpp"
#include "main/navigation_policy.hpp"
#include "main/setup_app.hpp"
#include "main/toggle_main_window.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/thread.hpp"
#include "platform/gtk/gtk_window_backend.hpp"
#include "platform/icon/embedded_icon_resources.hpp"
#include "platform/net/tcp_connect.hpp"
#include "platform/plugins/global_shortcut/global_shortcut_plugin.hpp"
#include "platform/plugins/process/process_plugin.hpp"
#include "platform/plugins/updater/updater_plugin.hpp"
#include "platform/shell/url_opener.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "printing/print_page_command.hpp"
#include "printing/printer_monitor.hpp"
#include "printing/printers_command.hpp"

namespace minro {

using namespace platform;

namespace {

// What the printing code runs on in the program. Never destroyed: the detached monitor and
// probe threads may still use it while the process exits.
const printing::PrintingPlatform& program_printing_platform() {
  // Both objects are allocated with new and never deleted, so no destructor runs at exit; the
  // function-local static builds them once, on first use, even when threads race.
  static const auto* platform =
      new printing::PrintingPlatform{*new CupsSpooler(), Runtime::global(), spawn_detached_thread, tcp_reachable};
  return *platform;
}

// The running application, for the main-thread hand-over of print jobs. The setup hook
// records it; no page can invoke a command before the hook has made the window.
class ProgramApp {
 public:
  void set(const AppHandle& app) {
    std::lock_guard lock(mutex_);
    // Written under the mutex that run_on_webview also takes, so a reader never sees a
    // half-written handle.
    app_ = app;
  }
  bool run_on_webview(const std::shared_ptr<Webview>& webview,
                      std::move_only_function<void(WebviewPlatformObjects)> fn) {
    std::optional<AppHandle> app;
    {
      std::lock_guard lock(mutex_);
      // The handle is copied out and the lock released before calling into the application, so the
      // call never runs with the mutex held.
      app = app_;
    }
    // False when no handle has been set yet or when the application does not accept the call.
    return app && app->run_on_webview(webview, std::move(fn));
  }

 private:
  std::mutex mutex_;
  std::optional<AppHandle> app_;
};

ProgramApp& program_app() {
  // Allocated once and never destroyed, like the printing platform.
  static auto* app = new ProgramApp;
  return *app;
}

}  // namespace

SetupParts setup_parts() {
  SetupParts parts;
  auto opener = make_desktop_url_opener();
  parts.on_navigation = navigation_handler(opener);
  parts.on_new_window = new_window_handler(opener);
  // setup_app runs this on a detached thread, with the never-destroyed printing platform.
  parts.printer_monitor = [](AppHandle app) { printing::printer_monitor(std::move(app), program_printing_platform()); };
  parts.shortcut_plugin = [] { return global_shortcut::make_global_shortcut_plugin(toggle_main_window); };
  parts.register_shortcut = [](AppHandle& app, std::string_view shortcut) -> Result<> {
    auto service = app.service<global_shortcut::GlobalShortcutService>();
    // A missing service is returned as an error; setup_app only logs it and the program goes on.
    if (!service) return fail("the global-shortcut plugin is not added");
    return service->register_shortcut(shortcut);
  };
  parts.spawn_detached = spawn_detached_thread;
  return parts;
}

ProgramParts program_parts() {
  ProgramParts parts;
  parts.updater_plugin = [] {
    UpdaterOptions options;
    options.user_agent = config::user_agent();
    return std::make_unique<UpdaterPlugin>(std::move(options));
  };
  parts.process_plugin = [] { return std::make_unique<ProcessPlugin>(); };
  parts.setup_hook = [](AppHandle& app) {
    // The handle is recorded before setup_app builds the window, so it is set before any page can
    // invoke print_page.
    program_app().set(app);
    return setup_app(app, setup_parts());
  };
  parts.command_handler = [](Invocation&& invocation) {
    // The task table is built on the first command and reused for every later one.
    static const CommandTasks tasks{
        .print_page =
            [](Invocation call) {
              return printing::print_page(
                  std::move(call), printing::PrintPageParts{program_printing_platform(),
                                                            [](const std::shared_ptr<Webview>& webview, auto fn) {
                                                              return program_app().run_on_webview(webview,
                                                                                                  std::move(fn));
                                                            }});
            },
        .printers =
            [](InvokeResponder responder) {
              return printing::printers(std::move(responder), program_printing_platform());
            },
    };
    // Any other name returns false and leaves the invocation to the framework.
    return command_dispatcher(std::move(invocation), tasks, Runtime::global());
  };
  parts.build_context = [](EmbeddedAssets assets) {
    // The icon resources live only for this call; the icon image is copied into its own buffer and
    // the icon handles are released before build_app_context returns.
    EmbeddedIconResources icons;
    return config::build_app_context(std::move(assets), icons);
  };
  // The window backend receives the build's identifier.
  parts.window_backend = [] { return gtk::make_gtk_window_backend({std::string(build_settings::identifier)}); };
  return parts;
}

}  // namespace minro
