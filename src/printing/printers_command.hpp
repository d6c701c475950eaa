// The "printers" command: lists the printers on the blocking pool and answers the JSON array;
// it never answers an error.
#pragma once

#include <asio/awaitable.hpp>

#include "platform/core/invoke.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

asio::awaitable<void> printers(platform::InvokeResponder responder, PrintingPlatform platform);

}  // namespace minro::printing
