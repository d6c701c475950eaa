// Hands an address to the desktop: the user's default program for its scheme (browser,
// mail program, telephony program) opens it.
#pragma once

#include <memory>

#include "platform/core/result.hpp"
#include "platform/core/url.hpp"

namespace minro::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts the default handler for the scheme of `url` with the whole serialized URL as
  // its one argument; does not wait for it. An error when no handler could be started.
  virtual Result<> open(const Url& url) = 0;
};

// The desktop's own default handlers (GIO's default-application lookup and launch).
std::shared_ptr<UrlOpener> make_desktop_url_opener();

}  // namespace minro::platform
