/*
 * Builds the web view's data and cache paths with g_build_filename. A given data_directory gets
 * "data" and "cache" directly beneath it; otherwise each XDG base gets identifier/webview.
 */
#include "platform/gtk/web_data_dirs.hpp"

#include <glib.h>

#include "platform/core/glib_ptr.hpp"

namespace minro::platform::gtk {

namespace {
std::string join(const char* base, std::string_view identifier, const char* leaf) {
  // The returned std::string is a copy, so it stays valid after the GCharPtr holding the built
  // path goes.
  GCharPtr path(g_build_filename(base, std::string(identifier).c_str(), leaf, nullptr));
  return path.get();
}
}  // namespace

WebDataDirs web_data_dirs(std::string_view identifier, const std::optional<std::string>& data_directory) {
  if (data_directory) {
    GCharPtr data(g_build_filename(data_directory->c_str(), "data", nullptr));
    GCharPtr cache(g_build_filename(data_directory->c_str(), "cache", nullptr));
    return {data.get(), cache.get()};
  }
  return {join(g_get_user_data_dir(), identifier, "webview"), join(g_get_user_cache_dir(), identifier, "webview")};
}

}  // namespace minro::platform::gtk
