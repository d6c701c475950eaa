// The user's local and connected printers as the spooler lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/spooler.hpp"
#include "printing/printer_entry.hpp"

namespace minro::printing {

// Every printer in the spooler's order; whatever fails gives a shorter or empty list.
std::vector<PrinterEntry> enumerate_printers(platform::Spooler& spooler);

// The user's default printer's name; nullopt when there is none or it cannot be read.
std::optional<std::string> default_printer_name(platform::Spooler& spooler);

// nullopt when the record's name is absent or not valid UTF-16.
std::optional<PrinterEntry> make_printer_entry(const platform::PrinterInfo2& record,
                                               const std::optional<std::string>& default_name);

PrinterStatus printer_status_from_spooler(std::uint32_t status, std::uint32_t attributes);

}  // namespace minro::printing
