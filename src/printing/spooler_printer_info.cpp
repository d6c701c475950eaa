#include "printing/spooler_printer_info.hpp"

#include <cstring>
#include <limits>

namespace minro::printing {

std::optional<SpoolerBuffer> get_printer_info(platform::Spooler& spooler, const platform::PrinterHandle& printer,
                                              std::uint32_t level) {
  std::uint32_t needed = 0;
  (void)spooler.get_printer(printer, level, nullptr, 0, needed);
  if (needed == 0) return std::nullopt;
  SpoolerBuffer buffer(needed);
  if (!spooler.get_printer(printer, level, buffer.data(), needed, needed)) return std::nullopt;
  return buffer;
}

std::optional<DevModeCopy> printer_devmode(platform::Spooler& spooler, const platform::PrinterHandle& printer,
                                           std::uint32_t level) {
  auto info = get_printer_info(spooler, printer, level);
  // Both level 8 and level 9 records hold nothing but the device-mode pointer.
  if (!info || info->size() < sizeof(platform::PrinterInfo9)) return std::nullopt;
  platform::PrinterInfo9 record;
  std::memcpy(&record, info->data(), sizeof record);
  if (record.dev_mode == nullptr) return std::nullopt;

  // The device mode lives in the same buffer; a record that claims more than the buffer
  // holds is not read beyond it.
  const std::byte* begin = info->data();
  const std::byte* end = begin + info->size();
  const std::byte* dev_mode = record.dev_mode;
  if (dev_mode < begin || end - dev_mode < 4) return std::nullopt;
  const std::size_t size = platform::ConstDevModeView(dev_mode).total_size();
  if (static_cast<std::size_t>(end - dev_mode) < size) return std::nullopt;

  DevModeCopy copy(size);
  std::memcpy(copy.data(), dev_mode, size);
  return copy;
}

}  // namespace minro::printing
