// Reading printer-information records (levels 2, 8, 9) and device-mode copies from the spooler.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/spooler/spooler.hpp"
#include "printing/spooler_buffer.hpp"

namespace minro::printing {

// The bytes of one device mode (dm_size + dm_driver_extra), in a buffer of its own.
using DevModeCopy = SpoolerBuffer;

// The record of `level` (2, 8 or 9) with everything it points to, sized by a first call.
std::optional<SpoolerBuffer> get_printer_info(platform::Spooler& spooler, const platform::PrinterHandle& printer,
                                              std::uint32_t level);

// A copy of the printer's device mode at level 9 (the user's own default) or 8 (the
// printer's global default); none when the printer has none or it cannot be read.
std::optional<DevModeCopy> printer_devmode(platform::Spooler& spooler, const platform::PrinterHandle& printer,
                                           std::uint32_t level);

}  // namespace minro::printing
