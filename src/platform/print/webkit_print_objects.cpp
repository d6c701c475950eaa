#include "platform/print/webkit_print_objects.hpp"

namespace minro::platform {

// No print interface yet: the print job answers "unsupported".
WebviewPlatformObjects make_webkit_print_objects(WebKitWebView*) { return {}; }

}  // namespace minro::platform
