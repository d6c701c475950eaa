// GIO resolves the scheme's default application from the XDG desktop entries and
// mimeapps.list and starts it directly (no shell): the URL is one argv entry, and since a
// parsed absolute URL starts with its scheme it can never be read as an option.
#include <gio/gio.h>

#include <string>

#include "platform/shell/url_opener.hpp"

namespace minro::platform {
namespace {

class DesktopUrlOpener final : public UrlOpener {
 public:
  Result<> open(const Url& url) override {
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri(url.str().c_str(), nullptr, &error)) return {};
    return fail(error != nullptr ? std::string(error->message) : "no default handler for " + url.scheme());
  }
};

}  // namespace

std::shared_ptr<UrlOpener> make_desktop_url_opener() { return std::make_shared<DesktopUrlOpener>(); }

}  // namespace minro::platform
