// A window the page opened and the new-window handler allowed: a top-level window of its
// own, with the opener's navigation and new-window handlers but neither the page's script
// interface nor the bridge: its pages are not the window "main" and get no commands. The
// framework does not count it among its windows: closing it leaves the main window as it
// is, and closing the main window still ends the program. It lives until its page closes it
// (window.close()) or the user does.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/navigation_gate.hpp"

namespace minro::platform::gtk {

// For window.open, as the answer to `create`: a web view related to the opener's, so the
// opener's script holds a live window object and the new page has window.opener. The window
// is shown when WebKit says the page is ready.
//
// WebKitGTK runs the opener's user scripts in a related page too, whatever content manager
// the new view has: the scripts themselves stay out of a page that has an opener, and the
// bridge only speaks once its own window arms it (GtkPageWebview).
WebKitWebView* open_related_window(WebKitWebView* opener, NavigationHandlers handlers);

// For a link to a new window: such a link gives its page no opener, so the window's web view
// is not related to the opener's and has no content of the program's at all.
void open_link_window(WebKitWebView* opener, WebKitURIRequest* request, NavigationHandlers handlers);

}  // namespace minro::platform::gtk
