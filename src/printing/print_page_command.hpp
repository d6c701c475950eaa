// The "print_page" command: decodes its arguments, looks the printer up on the blocking
// pool, hands a print request to the main thread on the invoking web view and answers the
// page once with null or an error text.
#pragma once

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>

#include "platform/core/invoke.hpp"
#include "platform/print/print_interface.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

// The main-thread hand-over on a web view: runs the function there with the web view's
// platform objects once accepted; false when refused (the function is then dropped).
using RunOnWebview = std::function<bool(const std::shared_ptr<platform::Webview>& webview,
                                        std::move_only_function<void(platform::WebviewPlatformObjects)> fn)>;

struct PrintPageParts {
  PrintingPlatform platform;
  RunOnWebview run_on_webview;
};

asio::awaitable<void> print_page(platform::Invocation invocation, PrintPageParts parts);

}  // namespace minro::printing
