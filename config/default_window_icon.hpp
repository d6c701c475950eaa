// The default window icon: the program's own icon at the system's large-icon size.
#pragma once

#include <optional>

#include "platform/core/app_context.hpp"
#include "platform/icon/icon_resources.hpp"

namespace minro::config {

// Cosmetic: any failure gives no icon and is not reported.
std::optional<platform::IconImage> load_default_window_icon(platform::IconResources& icons);

}  // namespace minro::config
