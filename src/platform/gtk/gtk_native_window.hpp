// The program's window on GTK 3: a GtkWindow holding one web view. Operations are carried
// out at once; where the window manager answers later, the request is remembered so that
// questions answer as if it had taken effect (RequestedWindowState).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/window.hpp"
#include "platform/core/window_settings.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/requested_window_state.hpp"

namespace minro::platform::gtk {

// The last mouse-button press inside the window, which a drag starts from.
struct ButtonPress {
  guint button = 0;
  gint root_x = 0;
  gint root_y = 0;
  guint32 time = 0;
};

class GtkNativeWindow final : public Window {
 public:
  // Takes a reference of its own to `window`; `on_destroyed` runs once when it is destroyed.
  GtkNativeWindow(std::string label, GtkWindow* window, std::function<void()> on_destroyed);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  const std::string& label() const override { return label_; }

  Result<> set_decorations(bool on) override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<PhysicalSize> outer_size() override;
  Result<> maximize() override;
  Result<> toggle_maximize() override;
  Result<> minimize() override;
  Result<> unminimize() override;
  Result<> show() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_focused() override;
  Result<bool> is_fullscreen() override;
  Result<> set_fullscreen(bool on) override;
  Result<> set_focus() override;
  Result<> close() override;
  Result<> start_dragging() override;

  // The states the settings asked for when the window was made count as requests too.
  void note_initial_state(const WindowSettings& settings);

  // Presses and releases seen by the web view, for start_dragging.
  void note_button_press(const ButtonPress& press) { last_press_ = press; }
  void note_button_release() { last_press_.reset(); }

  GtkWindow* gtk_window() const { return window_.get(); }

 private:
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  Result<> alive() const;
  bool actual(GdkWindowState state) const;
  bool effective_maximized() const;
  std::optional<Monitor> monitor_of_window() const;

  std::string label_;
  GObjectPtr<GtkWindow> window_;
  std::function<void()> on_destroyed_;
  bool destroyed_ = false;
  GdkWindowState confirmed_ = GdkWindowState(0);
  RequestedWindowState requested_;
  std::optional<ButtonPress> last_press_;
};

// Applies the settings that belong to the window itself (not the web view) before it is shown.
void apply_window_settings(GtkWindow* window, const WindowSettings& settings);

}  // namespace minro::platform::gtk
