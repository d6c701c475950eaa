/*
 * Lists the spooler's local and connected printers as entries. Each level-2 record's name and port
 * go to classify_connection, and its status and attribute bits are reduced to one PrinterStatus.
 * The default printer's name is read once per listing and compared with each record's name. The
 * spooler is called twice per list: once to learn the buffer size, once to fill it.
 */
#include "printing/enumerate_printers.hpp"

#include <cstring>
#include <vector>

#include "platform/text/utf16.hpp"
#include "printing/classify_connection.hpp"
#include "printing/spooler_buffer.hpp"

namespace minro::printing {

namespace {

constexpr std::uint32_t enum_flags = platform::printer_enum_local | platform::printer_enum_connections;
// The three masks are tested in the order offline, attention, busy, so a bit in an earlier mask
// wins over any bit in a later one.
constexpr std::uint32_t offline_status_mask = 0x2801080;
constexpr std::uint32_t attention_status_mask = 0x54001B;
constexpr std::uint32_t busy_status_mask = 0x14600;

// A null pointer gives nullopt; text that utf16_to_utf8 rejects is also nullopt.
std::optional<std::string> text_of(const char16_t* text) {
  if (text == nullptr) return std::nullopt;
  return platform::utf16_to_utf8(platform::until_nul(text));
}

}  // namespace

std::optional<std::string> default_printer_name(platform::Spooler& spooler) {
  std::uint32_t size = 0;
  // The first call only reports the size in UTF-16 units; a zero size means no default printer.
  spooler.get_default_printer(nullptr, size);
  if (size == 0) return std::nullopt;
  std::vector<char16_t> buffer(size, u'\0');
  if (!spooler.get_default_printer(buffer.data(), size)) return std::nullopt;
  std::u16string_view units(buffer.data(), buffer.size());
  // The text is cut at the first NUL so that the terminator and any padding stay out of the name.
  return platform::utf16_to_utf8(units.substr(0, units.find(u'\0')));
}

PrinterStatus printer_status_from_spooler(std::uint32_t status, std::uint32_t attributes) {
  // The work-offline attribute makes the printer offline whatever its status bits say.
  if ((attributes & platform::printer_attribute_work_offline) != 0 || (status & offline_status_mask) != 0) {
    return PrinterStatus::offline;
  }
  if ((status & attention_status_mask) != 0) return PrinterStatus::attention;
  if ((status & busy_status_mask) != 0) return PrinterStatus::busy;
  return PrinterStatus::ready;
}

std::optional<PrinterEntry> make_printer_entry(const platform::PrinterInfo2& record,
                                               const std::optional<std::string>& default_name) {
  std::optional<std::string> name = text_of(record.printer_name);
  if (!name) return std::nullopt;
  // A port that is absent or not valid text becomes an empty string rather than dropping the
  // printer.
  std::string port = text_of(record.port_name).value_or(std::string());
  ConnectionKind kind = classify_connection(*name, port);
  PrinterEntry entry;
  entry.probe_targets = std::move(kind.probe_targets);
  entry.info.is_default = default_name.has_value() && *default_name == *name;
  entry.info.status = printer_status_from_spooler(record.status, record.attributes);
  entry.info.connection = kind.connection;
  // The id is copied before the name is moved out of the same optional; swapping the two lines
  // would leave the id empty.
  entry.info.id = *name;
  entry.info.name = std::move(*name);
  return entry;
}

std::vector<PrinterEntry> enumerate_printers(platform::Spooler& spooler) {
  const std::optional<std::string> default_name = default_printer_name(spooler);

  std::uint32_t needed = 0;
  std::uint32_t returned = 0;
  spooler.enum_printers(enum_flags, 2, nullptr, 0, needed, returned);
  if (needed == 0) return {};
  // The records sit one after another at the start of the buffer, and their text pointers point
  // into it. The buffer must outlive every make_printer_entry call in the loop.
  SpoolerBuffer buffer(needed);
  if (!spooler.enum_printers(enum_flags, 2, buffer.data(), needed, needed, returned)) return {};

  std::vector<PrinterEntry> entries;
  entries.reserve(returned);
  for (std::uint32_t i = 0; i < returned; ++i) {
    platform::PrinterInfo2 record;
    // Each record is copied out with memcpy instead of being cast in place, so its alignment in
    // the byte buffer does not matter.
    std::memcpy(&record, buffer.data() + i * sizeof record, sizeof record);
    if (auto entry = make_printer_entry(record, default_name)) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace minro::printing
