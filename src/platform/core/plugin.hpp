// A plugin: a named set of commands the page reaches as "plugin:NAME|COMMAND".
#pragma once

#include <string>
#include <string_view>

#include "platform/core/invoke.hpp"
#include "platform/core/json.hpp"
#include "platform/core/result.hpp"

namespace minro::platform {

class AppHandle;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Runs once on the main thread when the plugin joins the running application, with its
  // entry of the configuration's plugin settings (nullptr when it has none).
  virtual Result<> setup(AppHandle& app, const OrderedJson* settings) = 0;
  // Takes the call when the plugin has `command` (then answers it, now or later) and
  // returns true; returns false and leaves the invocation untouched otherwise.
  virtual bool invoke(std::string_view command, Invocation&& invocation) = 0;
};

}  // namespace minro::platform
