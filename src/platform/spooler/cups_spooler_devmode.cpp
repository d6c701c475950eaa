// The device-mode side of the CUPS spooler: not offered yet; every call fails, so the print
// job prints with the queue's own settings.
#include "platform/spooler/cups_spooler.hpp"

namespace minro::platform {

bool CupsSpooler::get_printer_devmode(const std::string&, std::uint32_t, std::byte*, std::uint32_t,
                                      std::uint32_t& needed) {
  needed = 0;
  return false;
}

bool CupsSpooler::set_printer(const PrinterHandle&, std::uint32_t, const PrinterInfo9&, std::uint32_t) {
  return false;
}

std::int32_t CupsSpooler::document_properties(const PrinterHandle&, const char16_t*, std::byte*, const std::byte*,
                                              std::uint32_t) {
  return -1;
}

std::int32_t CupsSpooler::device_capabilities(const char16_t*, const char16_t*, std::uint16_t, std::byte*,
                                              const std::byte*) {
  return -1;
}

}  // namespace minro::platform
