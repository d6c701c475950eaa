// The JSON text of a printer list: the answer of the "printers" command and the payload of
// the "printers" event.
#pragma once

#include <span>
#include <string>

#include "printing/printer_info.hpp"

namespace minro::printing {

// Room both callers reserve before writing.
inline constexpr std::size_t printer_list_json_reserve = 128;

// Appends the compact JSON array of `printers` to `out`.
void serialize_printer_list(std::span<const PrinterInfo> printers, std::string& out);

}  // namespace minro::printing
