// A private X server for one test process: Xvfb on a display number it picks itself
// (-displayfd), listening on no TCP port, stopped when this object goes.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/core/result.hpp"

namespace minro::testing {

class XvfbDisplay {
 public:
  static platform::Result<XvfbDisplay> start();
  XvfbDisplay(XvfbDisplay&& other) noexcept;
  XvfbDisplay& operator=(XvfbDisplay&&) = delete;
  ~XvfbDisplay();

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  XvfbDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace minro::testing
