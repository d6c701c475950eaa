// The setup hook: runs once on the main thread when the event loop is ready. Creates the
// main window with the navigation policy attached, fits it to its monitor, adds the
// global-shortcut plugin with the window toggle, and starts the printer monitor.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/app.hpp"
#include "platform/core/result.hpp"

namespace minro {

inline constexpr std::string_view toggle_shortcut = "CommandOrControl+Shift+Space";

// The pieces the hook hands to the framework, so that tests can give their own.
struct SetupParts {
  platform::NavigationHandler on_navigation;
  platform::NewWindowHandler on_new_window;
  // Builds the global-shortcut plugin around its one handler and registers `shortcut`
  // once the plugin is added; registration failures are dropped by the caller.
  std::function<std::unique_ptr<platform::Plugin>()> shortcut_plugin;
  std::function<platform::Result<>(platform::AppHandle&, std::string_view shortcut)> register_shortcut;
  // The monitor thread's body.
  std::function<void(platform::AppHandle)> printer_monitor;
  // Starts a detached thread with the default stack and no name.
  std::function<platform::Result<>(std::move_only_function<void()>)> spawn_detached;
};

SetupParts setup_parts();

platform::Result<> setup_app(platform::AppHandle& app, const SetupParts& parts);

}  // namespace minro
