/*
 * Sizes and fills the spooler's level-2 printer buffer. printer_info2_size counts every fixed
 * record plus each present text with its NUL. lay_out_printer_info2 writes the records at the
 * front while a cursor past them receives each text in record order. Both functions must count the
 * same texts, or the cursor would run past the sized buffer.
 */
#include "platform/spooler/printer_info2_layout.hpp"

#include <cstring>

namespace minro::platform {

namespace {

// Two bytes per unit, plus the NUL; an absent text takes none, so "HP" takes 6 bytes.
std::size_t text_bytes(const std::optional<std::u16string>& text) {
  return text ? (text->size() + 1) * sizeof(char16_t) : 0;
}

// Copies `text` with its NUL to `cursor`; null for an absent text.
const char16_t* place_text(const std::optional<std::u16string>& text, std::byte*& cursor) {
  if (!text) return nullptr;
  std::size_t bytes = text_bytes(text);
  std::memcpy(cursor, text->c_str(), bytes);
  auto* placed = reinterpret_cast<const char16_t*>(cursor);
  cursor += bytes;
  return placed;
}

}  // namespace

std::size_t printer_info2_size(std::span<const PrinterRecord> records) {
  std::size_t bytes = records.size() * sizeof(PrinterInfo2);
  for (const auto& record : records) bytes += text_bytes(record.printer_name) + text_bytes(record.port_name);
  return bytes;
}

void lay_out_printer_info2(std::span<const PrinterRecord> records, std::byte* buffer) {
  // Texts begin right after the last record, so the records stay at offset 0.
  std::byte* cursor = buffer + records.size() * sizeof(PrinterInfo2);
  for (std::size_t i = 0; i < records.size(); ++i) {
    PrinterInfo2 info{};
    info.printer_name = place_text(records[i].printer_name, cursor);
    info.port_name = place_text(records[i].port_name, cursor);
    info.attributes = records[i].attributes;
    info.status = records[i].status;
    std::memcpy(buffer + i * sizeof(PrinterInfo2), &info, sizeof info);
  }
}

}  // namespace minro::platform
