// GIO resolves the scheme's default application from the XDG desktop entries and
// mimeapps.list and starts it directly (no shell): the URL is one argv entry, and since a
// parsed absolute URL starts with its scheme it can never be read as an option.
#include <fmt/format.h>
#include <gio/gio.h>

#include <string>

#include "platform/core/gerror_cause.hpp"
#include "platform/core/glib_ptr.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/shell/url_opener.hpp"

namespace minro::platform {
namespace {

class DesktopUrlOpener final : public UrlOpener {
 public:
  Result<> open(const Url& url) override {
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri(url.str().c_str(), nullptr, out_ptr(error))) return {};
    // With no handler set GIO only says "Operation not supported": name what is missing.
    auto handler = gtk::adopt(g_app_info_get_default_for_uri_scheme(url.scheme().c_str()));
    if (!handler) {
      return fail(ErrorKind::unavailable,
                  fmt::format("no program is set to open x-scheme-handler/{} on this desktop", url.scheme()),
                  error != nullptr ? std::optional(gerror_cause(*error)) : std::nullopt);
    }
    if (error == nullptr) return fail("no default handler for " + url.scheme());
    return std::unexpected(gerror_failure(*error));
  }
};

}  // namespace

std::shared_ptr<UrlOpener> make_desktop_url_opener() { return std::make_shared<DesktopUrlOpener>(); }

}  // namespace minro::platform
