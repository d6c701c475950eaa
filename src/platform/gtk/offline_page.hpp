// The page the window shows when the web application cannot be: a page of the program's
// own, compiled in, without script or outside resources, whose one link loads the web
// application's address again.
//
// It is loaded as alternate HTML under a private address that the navigation policy never
// lets a page open, so the program alone can show it; its document has an opaque origin
// (its location reads "about:blank"), and the web view refuses every bridge call while it is
// shown, so nothing on it can reach a command.
#pragma once

#include <string>
#include <string_view>

#include "platform/gtk/load_failure.hpp"

namespace minro::platform::gtk {

inline constexpr std::string_view offline_page_address = "minro-offline:page";

std::string offline_page_html(const LoadFailure& failure, std::string_view retry_address);

}  // namespace minro::platform::gtk
