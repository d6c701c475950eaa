/*
 * Toggles the main window from the global shortcut: a press minimizes it when it is visible, not
 * minimized and focused, and otherwise restores it full screen with focus.
 */
#include "main/toggle_main_window.hpp"

namespace minro {

using namespace platform;
using global_shortcut::ShortcutState;

namespace {

// A failed query counts as false, so an unanswerable window is treated as not being looked at and
// gets restored.
bool yes(Result<bool> answer) { return answer.value_or(false); }

// Asks only as far as the answer needs, in this order.
bool user_is_looking_at(Window& window) {
  return yes(window.is_visible()) && !yes(window.is_minimized()) && yes(window.is_focused());
}

void restore(Window& window) {
  (void)window.unminimize();
  (void)window.show();
  // Full screen is requested only when not already set.
  if (!yes(window.is_fullscreen())) (void)window.set_fullscreen(true);
  (void)window.set_focus();
}

}  // namespace

void toggle_main_window(const AppHandle& app, const global_shortcut::Shortcut&,
                        const global_shortcut::ShortcutEvent& event) {
  // Both presses and releases reach the handler; acting on one keeps a single key stroke from
  // toggling twice.
  if (event.state == ShortcutState::released) return;
  auto main = app.get_webview_window(main_window_label);
  if (!main) return;
  Window& window = *main->window;
  if (user_is_looking_at(window)) {
    (void)window.minimize();
  } else {
    restore(window);
  }
}

}  // namespace minro
