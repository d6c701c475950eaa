// The printer lookup of print_page: the spooler's entries whose id is the requested text,
// byte for byte, with only those entries probed.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/result.hpp"
#include "printing/printer_info.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

// The last matching printer with its status settled, or none. The error is the abnormal end
// of probing (a probe thread that could not be started). Blocks: run it on the blocking pool.
platform::Result<std::optional<PrinterInfo>> find_printer_blocking(const PrintingPlatform& platform,
                                                                   std::string_view printer);

}  // namespace minro::printing
