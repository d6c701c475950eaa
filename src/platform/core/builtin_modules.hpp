// The framework's own command modules, present in every application: "event" (listen,
// unlisten, emit, emit_to) and "window" (the window operations and questions).
#pragma once

#include <memory>

#include "platform/core/plugin.hpp"

namespace minro::platform {

std::unique_ptr<Plugin> make_event_module();
std::unique_ptr<Plugin> make_window_module();

}  // namespace minro::platform
