/*
 * Drives one GTK 3 toplevel for the platform Window interface. Each operation first checks
 * alive(), calls GTK, and records what it asked for in requested_. Signal handlers connected in
 * the constructor feed back what the window manager confirms: window-state events set confirmed_
 * and observe the minimized, maximized and fullscreen flags, and is-active changes observe focus.
 * Queries pass the confirmed state to requested_.answer, so a request still pending can shape the
 * reply. After the destroy signal, destroyed_ is set and every operation fails;
 * apply_window_settings separately configures a bare GtkWindow from WindowSettings.
 */
#include "platform/gtk/gtk_native_window.hpp"

#include <gdk/gdkx.h>

#include <climits>
#include <cmath>

#include "platform/core/c_ptr.hpp"

namespace minro::platform::gtk {

namespace {

// Converts a logical length to device pixels; zero or negative lengths give 0 so the unsigned cast
// cannot wrap. Example: 400 at scale 2 gives 800, and -5 gives 0.
std::uint32_t physical(int logical, int scale) {
  return logical <= 0 ? 0u : static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale);
}

// The origin is scaled as signed ints and the size through physical; for example {10, 20, 300,
// 200} at scale 2 becomes origin (20, 40) and size 600x400.
PhysicalRect physical_rect(const GdkRectangle& r, int scale) {
  return PhysicalRect{{r.x * scale, r.y * scale}, {physical(r.width, scale), physical(r.height, scale)}};
}

// Rounds to the nearest int with halves away from zero: 799.5 becomes 800.
int rounded(double logical) { return static_cast<int>(std::lround(logical)); }

// Reports a monitor in device pixels together with its integer scale factor; a missing model name
// becomes an empty string.
Monitor describe(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, workarea;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &workarea);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model ? model : "", physical_rect(geometry, scale), physical_rect(workarea, scale),
                 static_cast<double>(scale)};
}

// Timestamp for window-manager requests: the X server's current time on X11, otherwise
// GDK_CURRENT_TIME.
guint32 server_time(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
  return GDK_CURRENT_TIME;
}

// Whether the keyboard focus is in this window. On X11 the server's input focus decides:
// GTK's active flag also drops while any client holds an active keyboard grab, and a
// global-shortcut press is such a grab, so the shortcut would find the window unfocused.
bool has_keyboard_focus(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the window is realized, or off X11, GTK's active flag is the only answer available.
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return gtk_window_is_active(window) != FALSE;
  Display* xdisplay = GDK_WINDOW_XDISPLAY(gdk_window);
  const ::Window own = GDK_WINDOW_XID(gdk_window);
  ::Window focus = 0;
  int revert_to = 0;
  // A focus of None (0) or PointerRoot ends the walk below, and both give false.
  XGetInputFocus(xdisplay, &focus, &revert_to);
  // The focus may be on a child of the toplevel; walk up to the root.
  while (focus != 0 && focus != PointerRoot && focus != own) {
    ::Window root = 0, parent = 0;
    c_ptr<::Window, XFree> children;
    unsigned int count = 0;
    // children is freed by its c_ptr; a failed query gives up and reports the window as unfocused.
    if (XQueryTree(xdisplay, focus, &root, &parent, out_ptr(children), &count) == 0) return false;
    // Reaching a direct child of the root that is not this window means another toplevel holds the
    // focus.
    if (parent == root) return false;
    focus = parent;
  }
  return focus == own;
}

}  // namespace

// Each handler receives this as its data, so the object must outlive the connections; the
// destructor removes them first.
GtkNativeWindow::GtkNativeWindow(std::string label, GtkWindow* window, std::function<void()> on_destroyed)
    : label_(std::move(label)), window_(retain(window)), on_destroyed_(std::move(on_destroyed)) {
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

GtkNativeWindow::~GtkNativeWindow() {
  // Disconnecting before destroying means the destroy signal caused by the next line never reaches
  // on_destroy, so on_destroyed_ does not run for a destruction the owner started itself.
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  // Only a window GTK has not already destroyed is destroyed here; window_ still drops its own
  // reference afterwards.
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  // The whole new state replaces confirmed_, then each tracked flag is reported so requests the
  // window manager has now answered can be settled.
  self->confirmed_ = event->new_window_state;
  self->requested_.observe(WindowFlag::minimized, self->actual(GDK_WINDOW_STATE_ICONIFIED));
  self->requested_.observe(WindowFlag::maximized, self->actual(GDK_WINDOW_STATE_MAXIMIZED));
  self->requested_.observe(WindowFlag::fullscreen, self->actual(GDK_WINDOW_STATE_FULLSCREEN));
  // FALSE lets other handlers and GTK's default handling still see the event.
  return FALSE;
}

void GtkNativeWindow::on_active_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  // Focus is reported from GTK's active flag here, while is_focused asks the X input focus
  // instead.
  self->requested_.observe(WindowFlag::focused, gtk_window_is_active(self->window_.get()) != FALSE);
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  // The guard makes the owner's callback run at most once.
  if (self->destroyed_) return;
  self->destroyed_ = true;
  // A stored press is dropped, since no drag can start from a destroyed window.
  self->last_press_.reset();
  if (auto notify = std::move(self->on_destroyed_)) notify();
}

void GtkNativeWindow::note_initial_state(const WindowSettings& settings) {
  // Recorded as requests to match the gtk_window_fullscreen and gtk_window_maximize calls that
  // apply_window_settings makes, so queries agree with the settings before the window manager
  // confirms them.
  if (settings.fullscreen) requested_.request(WindowFlag::fullscreen, true);
  if (settings.maximized) requested_.request(WindowFlag::maximized, true);
}

Result<> GtkNativeWindow::alive() const {
  // Every public operation calls this first and returns this error once the destroy signal has
  // arrived.
  if (destroyed_) return fail("the window is closed");
  return {};
}

// Tests one bit of the last confirmed state: with confirmed_ holding MAXIMIZED and FOCUSED,
// actual(MAXIMIZED) is true and actual(ICONIFIED) is false.
bool GtkNativeWindow::actual(GdkWindowState state) const { return (confirmed_ & state) != 0; }

bool GtkNativeWindow::effective_maximized() const {
  return requested_.answer(WindowFlag::maximized, actual(GDK_WINDOW_STATE_MAXIMIZED));
}

std::optional<Monitor> GtkNativeWindow::monitor_of_window() const {
  GtkWidget* widget = GTK_WIDGET(window_.get());
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // A realized window asks for its own monitor; before that, the primary monitor is used.
  GdkMonitor* monitor = gdk_window != nullptr ? gdk_display_get_monitor_at_window(display, gdk_window)
                                              : gdk_display_get_primary_monitor(display);
  // Without a primary monitor the first one is taken; a display with no monitors gives nullopt.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

Result<> GtkNativeWindow::set_decorations(bool on) {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_set_decorated(window_.get(), on ? TRUE : FALSE);
  return {};
}

Result<std::optional<Monitor>> GtkNativeWindow::current_monitor() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  return monitor_of_window();
}

Result<PhysicalSize> GtkNativeWindow::outer_size() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  // While the window manager has not yet carried out a full-screen or maximize request,
  // the window will cover the monitor, or its work area.
  const bool fullscreen_requested =
      requested_.pending(WindowFlag::fullscreen) && requested_.answer(WindowFlag::fullscreen, false);
  // answer gets false as the fallback, so only a pending request to turn the state on counts; a
  // pending request to leave full screen falls through to the measured size.
  const bool maximize_requested =
      requested_.pending(WindowFlag::maximized) && requested_.answer(WindowFlag::maximized, false);
  if (fullscreen_requested || maximize_requested) {
    if (auto monitor = monitor_of_window()) {
      // Full screen wins over maximize. Example: a 1920x1080 monitor with a 1920x1053 work area
      // gives 1920x1080 for full screen and 1920x1053 for maximize; if no monitor is found, the
      // measured size below is used.
      return fullscreen_requested ? monitor->bounds.size : monitor->work_area.size;
    }
  }
  GtkWidget* widget = GTK_WIDGET(window_.get());
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // GDK reports frame and window sizes in logical units; this integer scale turns them into device
  // pixels.
  const int scale = gtk_widget_get_scale_factor(widget);
  // An undecorated window has no frame of the window manager's around it.
  if (gdk_window != nullptr && gtk_widget_get_mapped(widget) && gtk_window_get_decorated(window_.get())) {
    GdkRectangle frame;
    // The frame extents include the border and title bar the window manager draws around the
    // window.
    gdk_window_get_frame_extents(gdk_window, &frame);
    return PhysicalSize{physical(frame.width, scale), physical(frame.height, scale)};
  }
  int width = 0, height = 0;
  // Otherwise the size GTK holds for the window itself, without any frame.
  gtk_window_get_size(window_.get(), &width, &height);
  return PhysicalSize{physical(width, scale), physical(height, scale)};
}

Result<> GtkNativeWindow::maximize() {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_maximize(window_.get());
  requested_.request(WindowFlag::maximized, true);
  return {};
}

Result<> GtkNativeWindow::toggle_maximize() {
  if (auto ok = alive(); !ok) return ok;
  // The effective state lets a second toggle before the window manager answers reverse the pending
  // request instead of repeating it.
  if (effective_maximized()) {
    gtk_window_unmaximize(window_.get());
    requested_.request(WindowFlag::maximized, false);
  } else {
    gtk_window_maximize(window_.get());
    requested_.request(WindowFlag::maximized, true);
  }
  return {};
}

Result<> GtkNativeWindow::minimize() {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_iconify(window_.get());
  requested_.request(WindowFlag::minimized, true);
  // An iconified window cannot hold focus, so focus is recorded as requested off as well.
  requested_.request(WindowFlag::focused, false);
  return {};
}

Result<> GtkNativeWindow::unminimize() {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_deiconify(window_.get());
  requested_.request(WindowFlag::minimized, false);
  return {};
}

Result<> GtkNativeWindow::show() {
  if (auto ok = alive(); !ok) return ok;
  // No request is recorded here; is_visible reads GTK's visible flag directly.
  gtk_widget_show(GTK_WIDGET(window_.get()));
  return {};
}

Result<bool> GtkNativeWindow::is_visible() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  // Under a window manager an iconified window stays "visible" to GTK.
  const bool shown = gtk_widget_get_visible(GTK_WIDGET(window_.get())) != FALSE;
  // Visible means shown and not minimized, where a pending minimize or unminimize already counts
  // as done.
  return shown && !requested_.answer(WindowFlag::minimized, actual(GDK_WINDOW_STATE_ICONIFIED));
}

Result<bool> GtkNativeWindow::is_minimized() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  return requested_.answer(WindowFlag::minimized, actual(GDK_WINDOW_STATE_ICONIFIED));
}

Result<bool> GtkNativeWindow::is_focused() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  // GDK's FOCUSED state is not kept by every window manager; the input focus is.
  return requested_.answer(WindowFlag::focused, has_keyboard_focus(window_.get()));
}

Result<bool> GtkNativeWindow::is_fullscreen() {
  if (auto ok = alive(); !ok) return std::unexpected(ok.error());
  return requested_.answer(WindowFlag::fullscreen, actual(GDK_WINDOW_STATE_FULLSCREEN));
}

Result<> GtkNativeWindow::set_fullscreen(bool on) {
  if (auto ok = alive(); !ok) return ok;
  if (on) gtk_window_fullscreen(window_.get());
  else gtk_window_unfullscreen(window_.get());
  requested_.request(WindowFlag::fullscreen, on);
  return {};
}

Result<> GtkNativeWindow::set_focus() {
  if (auto ok = alive(); !ok) return ok;
  // Presenting shows, de-iconifies, raises and focuses; a real X server time keeps the
  // window manager's focus-stealing prevention from ignoring the request.
  gtk_window_present_with_time(window_.get(), server_time(window_.get()));
  // Presenting also de-iconifies, so both flags are recorded.
  requested_.request(WindowFlag::minimized, false);
  requested_.request(WindowFlag::focused, true);
  return {};
}

Result<> GtkNativeWindow::close() {
  if (auto ok = alive(); !ok) return ok;
  // Asks the window to close as its close button would; destroyed_ is set only if the destroy
  // signal follows.
  gtk_window_close(window_.get());
  return {};
}

Result<> GtkNativeWindow::start_dragging() {
  if (auto ok = alive(); !ok) return ok;
  // last_press_ is filled by note_button_press from the web view and cleared on release or
  // destruction.
  if (!last_press_) return fail("the window can only be dragged while a mouse button is held down");
  gtk_window_begin_move_drag(window_.get(), static_cast<gint>(last_press_->button), last_press_->root_x,
                             last_press_->root_y, last_press_->time);
  // One press starts at most one drag.
  last_press_.reset();
  return {};
}

void apply_window_settings(GtkWindow* window, const WindowSettings& s) {
  gtk_window_set_title(window, s.title.c_str());
  // Only the default size: the size the window first takes, which the user may change later.
  gtk_window_set_default_size(window, rounded(s.width), rounded(s.height));
  gtk_window_set_resizable(window, s.resizable ? TRUE : FALSE);

  GdkGeometry geometry{};
  int hints = 0;
  if (s.min_width || s.min_height) {
    // A missing side of the minimum is 0, so only the side that was given is limited.
    geometry.min_width = s.min_width ? rounded(*s.min_width) : 0;
    geometry.min_height = s.min_height ? rounded(*s.min_height) : 0;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width || s.max_height) {
    // A missing side of the maximum gets a very large bound, so only the side that was given is
    // limited.
    geometry.max_width = s.max_width ? rounded(*s.max_width) : INT_MAX / 4;
    geometry.max_height = s.max_height ? rounded(*s.max_height) : INT_MAX / 4;
    hints |= GDK_HINT_MAX_SIZE;
  }
  // Hints are set only when some limit was given, with the window itself as the geometry widget
  // (nullptr).
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));

  // center wins over x and y; a position is applied only when both coordinates are given.
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  else if (s.x && s.y) gtk_window_move(window, rounded(*s.x), rounded(*s.y));

  gtk_window_set_decorated(window, s.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, s.closable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, s.focus ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, s.focusable ? TRUE : FALSE);
  gtk_window_set_keep_above(window, s.always_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window, s.always_on_bottom ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar ? TRUE : FALSE);
  if (s.visible_on_all_workspaces) gtk_window_stick(window);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  if (s.theme) {
    // This sets the dark-theme preference on GTK's default settings object, so it affects every
    // window using those settings, not only this one.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *s.theme == Theme::dark ? TRUE : FALSE, nullptr);
  }
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // An RGBA visual is used only if the screen offers one; app-paintable stops GTK from painting
    // its opaque background.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

}  // namespace minro::platform::gtk
