// The built-in application context, assembled once at start-up.
#pragma once

#include "platform/core/app_context.hpp"
#include "platform/core/result.hpp"
#include "platform/icon/icon_resources.hpp"

namespace minro::config {

// The web application's origin: "https://" + the web application's host.
std::string web_app_origin();
// "Mozilla/5.0 TolvDesktop/0.6.0 (+" + the web application's origin + ")".
std::string user_agent();

// Builds the whole context around the asset table made by the program's main function; the
// default window icon is read from `icons` (the program's embedded icon).
// Fails only when the fixed data itself is broken; the caller treats that as fatal.
platform::Result<platform::AppContext> build_app_context(platform::EmbeddedAssets assets,
                                                         platform::IconResources& icons);

}  // namespace minro::config
