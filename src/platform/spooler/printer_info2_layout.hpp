// Lays out level-2 printer records the way the spooler hands them out: the records at
// offset 0, then their NUL-terminated texts, the records' pointers pointing at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/spooler/spooler.hpp"

namespace minro::platform {

// One printer's level-2 data before it is laid out.
struct PrinterRecord {
  std::optional<std::u16string> printer_name;  // nullopt: an absent (null) name
  std::optional<std::u16string> port_name;     // nullopt: an absent (null) port
  std::uint32_t attributes = 0;
  std::uint32_t status = 0;
};

// The bytes `records` take when laid out.
std::size_t printer_info2_size(std::span<const PrinterRecord> records);

// Writes `records` into `buffer`, which is 8-byte aligned and has printer_info2_size bytes.
void lay_out_printer_info2(std::span<const PrinterRecord> records, std::byte* buffer);

}  // namespace minro::platform
