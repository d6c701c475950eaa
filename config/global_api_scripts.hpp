// The four page scripts injected at the start of every page: the framework's script
// interface, then the global-shortcut, process and updater plugins' functions.
#pragma once

#include <string_view>
#include <vector>

namespace minro::config {

std::vector<std::string_view> global_api_scripts();

}  // namespace minro::config
