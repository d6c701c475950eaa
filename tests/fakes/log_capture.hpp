// Records the program's log lines (domain "minro") while it lives, so a test can assert that
// what the program ignored on purpose was said. Lines still reach GLib's default writer.
// GLib takes one writer per process: the first capture installs it, later ones reuse it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace minro::testing {

struct LogLine {
  GLogLevelFlags level;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  std::vector<LogLine> lines() const;
  // Whether a line of the level (warning, debug, ...) holds every one of the parts.
  bool has(GLogLevelFlags level, std::initializer_list<std::string_view> parts) const;
};

}  // namespace minro::testing
