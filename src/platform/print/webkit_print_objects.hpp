// The print interface of a WebKitGTK web view, as the print job receives it.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/print/print_interface.hpp"

namespace minro::platform {

// Builds the print controller and environment of `view` (both null when the web view
// offers no print interface). Main thread only; the objects keep `view` alive.
WebviewPlatformObjects make_webkit_print_objects(WebKitWebView* view);

}  // namespace minro::platform
