// A private X display for tests that need real windows: Xvfb on a free display number,
// listening on no TCP port, with openbox as the window manager unless a test wants the
// bare server. DISPLAY points at it while it lives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/core/result.hpp"

namespace minro::testing {

class VirtualDisplay {
 public:
  enum class WindowManager { openbox, none };
  // Starts Xvfb (1920x1080) and, by default, openbox, and waits until the window manager
  // runs.
  static platform::Result<std::unique_ptr<VirtualDisplay>> start(WindowManager manager = WindowManager::openbox);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  VirtualDisplay() = default;
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  std::string name_;
};

}  // namespace minro::testing
