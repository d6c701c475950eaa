// The framework's own command modules, present in every application: "event" (listen,
// unlisten, emit, emit_to) and "window" (the window operations and questions).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/plugin.hpp"

namespace minro::platform {

std::unique_ptr<Plugin> make_event_module();
std::unique_ptr<Plugin> make_window_module();

// The commands each module answers, in name order; the permission manifests are made
// from these.
std::vector<std::string_view> event_module_commands();
std::vector<std::string_view> window_module_commands();

}  // namespace minro::platform
