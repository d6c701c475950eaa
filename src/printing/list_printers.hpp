// One listing: the spooler's printers with the probed ones settled. The printers command and
// the printer monitor both list this way.
#pragma once

#include <vector>

#include "platform/core/result.hpp"
#include "printing/printer_info.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

// The error is the abnormal end of probing (a probe thread that could not be started).
platform::Result<std::vector<PrinterInfo>> list_printers_blocking(const PrintingPlatform& platform);

}  // namespace minro::printing
