/*
 * Finishes start-up once the application exists: builds the first configured window with the
 * navigation handlers, adds the global-shortcut plugin and registers its shortcut, and starts the
 * printer monitor on a detached thread. Each step is skipped when its SetupParts member is empty.
 * A window or plugin failure is returned; a failed shortcut registration is only logged; a monitor
 * thread that cannot start is fatal.
 */
#include "main/setup_app.hpp"

#include <fmt/format.h>

#include "platform/core/fatal.hpp"
#include "platform/core/log.hpp"

namespace minro {

using namespace platform;

namespace {

void fit_to_monitor(Window& window) {
  // Both questions are always asked, monitor first; their errors only mean "don't maximize".
  auto monitor = window.current_monitor();
  auto outer = window.outer_size();
  // Also returns when the monitor query succeeds but finds no monitor.
  if (!monitor || !*monitor || !outer) return;
  const PhysicalSize& work = (**monitor).work_area.size;
  // Maximizes only when the window exceeds the work area in either dimension: 1280 by 800 on a
  // 1366 by 768 work area is maximized because 800 exceeds 768.
  if (outer->width > work.width || outer->height > work.height) (void)window.maximize();
}

}  // namespace

Result<> setup_app(AppHandle& app, const SetupParts& parts) {
  const auto& windows = app.config().windows;
  if (!windows.empty()) {
    auto builder = app.webview_window_builder(windows.front());
    if (!builder) return std::unexpected(builder.error());
    builder->on_navigation(parts.on_navigation).on_new_window(parts.on_new_window);
    auto built = builder->build();
    if (!built) return std::unexpected(built.error());
    (void)built->window->set_decorations(false);
    fit_to_monitor(*built->window);
  }

  if (parts.shortcut_plugin) {
    if (auto added = app.add_plugin(parts.shortcut_plugin()); !added) return std::unexpected(added.error());
    if (parts.register_shortcut) {
      // The program runs on without the shortcut; the user must learn why it does nothing.
      if (auto registered = parts.register_shortcut(app, toggle_shortcut); !registered) {
        log::warning("the global shortcut {} could not be registered: {}", toggle_shortcut,
                     registered.error().describe());
      }
    }
  }

  if (parts.printer_monitor) {
    auto started =
        parts.spawn_detached([monitor = parts.printer_monitor, handle = app]() mutable { monitor(std::move(handle)); });
    if (!started) fatal(fmt::format("failed to spawn thread: {}", started.error().describe()));
  }
  return {};
}

}  // namespace minro
