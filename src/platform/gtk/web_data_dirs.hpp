// Where a web view keeps its data (cookies, local storage, …) and its cache: the user's
// own XDG directories, under the program's identifier, never the engine's shared defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace minro::platform::gtk {

struct WebDataDirs {
  std::string data;
  std::string cache;
};

// `data_directory` (a window setting) replaces both bases when given.
WebDataDirs web_data_dirs(std::string_view identifier, const std::optional<std::string>& data_directory);

}  // namespace minro::platform::gtk
