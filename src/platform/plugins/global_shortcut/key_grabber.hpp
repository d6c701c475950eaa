// The system side of global shortcuts: takes a key combination for this program alone,
// wherever the focus is, and reports its presses and releases on the main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/result.hpp"
#include "platform/plugins/global_shortcut/accelerator.hpp"
#include "platform/plugins/global_shortcut/shortcut_event.hpp"

namespace minro::platform::global_shortcut {

class KeyGrabber {
 public:
  // Main thread; one call per press and per release of a grabbed combination. A key held
  // down is one press, however often the keyboard repeats it.
  using KeySink = std::function<void(const Shortcut&, ShortcutState)>;

  virtual ~KeyGrabber() = default;
  // Main thread. An error when the system refuses the combination (another program holds it).
  virtual Result<> grab(const Shortcut& shortcut) = 0;
  // Main thread. Gives the combination back; nothing when it was not grabbed.
  virtual void ungrab(const Shortcut& shortcut) = 0;
};

// Made on the main thread: the X11 grabber on the display GDK runs on, or an error saying
// why global shortcuts are not available (no display, or a display that is not X11).
using KeyGrabberFactory = std::function<Result<std::unique_ptr<KeyGrabber>>(KeyGrabber::KeySink)>;

Result<std::unique_ptr<KeyGrabber>> make_x11_key_grabber(KeyGrabber::KeySink sink);

}  // namespace minro::platform::global_shortcut
