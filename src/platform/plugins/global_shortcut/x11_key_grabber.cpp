// Global shortcuts on X11: a passive grab of the key combination on the root window, so
// the server reports it to us wherever the focus is, and a GDK filter on the root window
// that sees the grabbed presses and releases on the main thread, inside GDK's own event
// handling. A grab is per modifier state, so each combination is grabbed four times: with
// and without Caps Lock and Num Lock. Another client's grab of the same combination makes
// the server answer BadAccess, which an error trap turns into a refusal.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fmt/format.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/plugins/global_shortcut/key_grabber.hpp"

namespace minro::platform::global_shortcut {
namespace {

class X11KeyGrabber final : public KeyGrabber {
 public:
  X11KeyGrabber(GdkDisplay* display, KeySink sink)
      : display_(gtk::retain(display)),
        xdisplay_(gdk_x11_display_get_xdisplay(display)),
        root_window_(gdk_screen_get_root_window(gdk_display_get_default_screen(display))),
        root_(gdk_x11_window_get_xid(root_window_)),
        sink_(std::move(sink)) {
    control_mask_ = ControlMask;
    shift_mask_ = ShiftMask;
    alt_mask_ = modifier_mask_of(XK_Alt_L, Mod1Mask);
    super_mask_ = modifier_mask_of(XK_Super_L, Mod4Mask);
    const unsigned int num_lock = modifier_mask_of(XK_Num_Lock, Mod2Mask);
    lock_variants_ = {0u, LockMask, num_lock, LockMask | num_lock};
    // Without this the server sends a release before every repeated press while a key is
    // held, and a held shortcut would look like many short presses.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(xdisplay_, True, &supported);
    gdk_window_add_filter(root_window_, &X11KeyGrabber::filter, this);
  }

  ~X11KeyGrabber() override {
    gdk_window_remove_filter(root_window_, &X11KeyGrabber::filter, this);
    gdk_x11_display_error_trap_push(display_.get());
    for (const Grab& grab : grabs_) ungrab_key(grab);
    gdk_x11_display_error_trap_pop_ignored(display_.get());
    gdk_display_flush(display_.get());
  }

  X11KeyGrabber(const X11KeyGrabber&) = delete;
  X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

  Result<> grab(const Shortcut& shortcut) override {
    if (find(shortcut) != grabs_.end()) return {};
    const KeyCode keycode = XKeysymToKeycode(xdisplay_, shortcut.keysym);
    if (keycode == 0) return fail(fmt::format("the keyboard has no key for {}", shortcut.text()));
    Grab grab{shortcut, keycode, mask_of(shortcut.modifiers)};

    gdk_x11_display_error_trap_push(display_.get());
    for (unsigned int variant : lock_variants_) {
      XGrabKey(xdisplay_, grab.keycode, grab.mask | variant, root_, False, GrabModeAsync, GrabModeAsync);
    }
    const int error = gdk_x11_display_error_trap_pop(display_.get());
    if (error != 0) {
      // Some variants may have been granted before the refusal: give them back.
      gdk_x11_display_error_trap_push(display_.get());
      ungrab_key(grab);
      gdk_x11_display_error_trap_pop_ignored(display_.get());
      if (error == BadAccess) {
        return fail(ErrorKind::unavailable, fmt::format("{} is already taken by another program", shortcut.text()),
                    ErrorCause{ErrorCause::Source::x11, error, {}, "BadAccess"});
      }
      return fail_platform(fmt::format("the X server refused to grab {} (X error {})", shortcut.text(), error),
                           ErrorCause{ErrorCause::Source::x11, error, {}, {}});
    }
    grabs_.push_back(grab);
    return {};
  }

  void ungrab(const Shortcut& shortcut) override {
    auto it = find(shortcut);
    if (it == grabs_.end()) return;
    gdk_x11_display_error_trap_push(display_.get());
    ungrab_key(*it);
    gdk_x11_display_error_trap_pop_ignored(display_.get());
    grabs_.erase(it);
  }

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode keycode;
    unsigned int mask;
    bool held = false;
  };

  unsigned int modifier_mask_of(KeySym keysym, unsigned int fallback) const {
    unsigned int mask = XkbKeysymToModifiers(xdisplay_, keysym);
    return mask != 0 ? mask : fallback;
  }

  unsigned int mask_of(std::uint8_t modifiers) const {
    unsigned int mask = 0;
    if ((modifiers & modifier::control) != 0) mask |= control_mask_;
    if ((modifiers & modifier::shift) != 0) mask |= shift_mask_;
    if ((modifiers & modifier::alt) != 0) mask |= alt_mask_;
    if ((modifiers & modifier::super) != 0) mask |= super_mask_;
    return mask;
  }

  std::vector<Grab>::iterator find(const Shortcut& shortcut) {
    return std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.shortcut == shortcut; });
  }

  void ungrab_key(const Grab& grab) {
    for (unsigned int variant : lock_variants_) XUngrabKey(xdisplay_, grab.keycode, grab.mask | variant, root_);
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11KeyGrabber*>(data);
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    return self->on_key(event->xkey) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
  }

  // True when the event belonged to one of our grabs.
  bool on_key(const XKeyEvent& key) {
    std::vector<std::pair<Shortcut, ShortcutState>> fired;
    bool ours = false;
    if (key.type == KeyPress) {
      const unsigned int ignored = lock_variants_.back();
      const unsigned int state =
          key.state & ~ignored & (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask);
      for (Grab& grab : grabs_) {
        if (grab.keycode != key.keycode || grab.mask != state) continue;
        ours = true;
        if (grab.held) continue;  // the keyboard repeating a held key
        grab.held = true;
        fired.emplace_back(grab.shortcut, ShortcutState::pressed);
      }
    } else {
      // The modifiers may already be up when the key is let go: the key alone decides.
      for (Grab& grab : grabs_) {
        if (grab.keycode != key.keycode || !grab.held) continue;
        ours = true;
        grab.held = false;
        fired.emplace_back(grab.shortcut, ShortcutState::released);
      }
    }
    // After the loop: the sink may grab or ungrab.
    for (const auto& [shortcut, state] : fired) sink_(shortcut, state);
    return ours;
  }

  gtk::GObjectPtr<GdkDisplay> display_;
  Display* xdisplay_;
  GdkWindow* root_window_;
  ::Window root_;
  KeySink sink_;
  unsigned int control_mask_ = 0, shift_mask_ = 0, alt_mask_ = 0, super_mask_ = 0;
  std::array<unsigned int, 4> lock_variants_{};
  std::vector<Grab> grabs_;
};

}  // namespace

Result<std::unique_ptr<KeyGrabber>> make_x11_key_grabber(KeyGrabber::KeySink sink) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return fail("global shortcuts are not available: no display is open");
  if (!GDK_IS_X11_DISPLAY(display)) {
    return fail(
        fmt::format("global shortcuts are not available on this display ({}): they need an X11 session, "
                    "and Wayland lets no program take keys system-wide",
                    G_OBJECT_TYPE_NAME(display)));
  }
  return std::unique_ptr<KeyGrabber>(std::make_unique<X11KeyGrabber>(display, std::move(sink)));
}

}  // namespace minro::platform::global_shortcut
