// The windowing backend of the program on Linux: GTK 3 windows with a WebKitGTK web view.
#pragma once

#include <memory>
#include <string>

#include "platform/core/window_backend.hpp"

namespace minro::platform::gtk {

struct GtkBackendOptions {
  // The program's identifier: names its web data and cache directories, and is the program
  // name and the theme icon name of its windows.
  std::string identifier;
};

std::unique_ptr<WindowBackend> make_gtk_window_backend(GtkBackendOptions options);

}  // namespace minro::platform::gtk
