#include "platform/spooler/cups_spooler.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/spooler/cups_queues.hpp"
#include "platform/spooler/default_printer_answer.hpp"
#include "platform/spooler/printer_info2_layout.hpp"
#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

bool fill_records(std::span<const PrinterRecord> records, std::byte* buffer, std::uint32_t buffer_size,
                  std::uint32_t& needed) {
  needed = static_cast<std::uint32_t>(printer_info2_size(records));
  if (buffer == nullptr || buffer_size < needed) return false;
  lay_out_printer_info2(records, buffer);
  return true;
}

}  // namespace

bool CupsSpooler::get_default_printer(char16_t* buffer, std::uint32_t& size) {
  std::optional<CupsQueue> queue = cups_default_queue();
  std::optional<std::u16string> name;
  if (queue) name = utf8_to_utf16(presented_printer_name(*queue));
  return answer_default_printer(name, buffer, size);
}

bool CupsSpooler::enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer,
                                std::uint32_t buffer_size, std::uint32_t& needed, std::uint32_t& returned) {
  returned = 0;
  needed = 0;
  if (level != 2 || (flags & (printer_enum_local | printer_enum_connections)) == 0) return false;
  auto queues = cups_queues();
  if (!queues) {
    // The page sees an empty list, which looks like a computer without printers.
    listing_failure_.failed(fmt::format("the printers could not be listed: {}", queues.error().message));
    return false;
  }
  listing_failure_.recovered();
  std::vector<PrinterRecord> records;
  records.reserve(queues->size());
  for (const auto& queue : *queues) records.push_back(present_cups_queue(queue));
  if (records.empty()) return true;
  if (!fill_records(records, buffer, buffer_size, needed)) return false;
  returned = static_cast<std::uint32_t>(records.size());
  return true;
}

PrinterHandle CupsSpooler::open_printer(const char16_t* name, const PrinterDefaults&) {
  if (name == nullptr) return {};
  std::optional<std::string> wanted = utf16_to_utf8(until_nul(name));
  if (!wanted) return {};
  std::optional<CupsQueue> found = cups_queue_presented_as(*wanted);
  if (!found) return {};
  std::lock_guard guard(mutex_);
  std::uint64_t id = next_handle_++;
  open_.emplace(id, found->name);
  return PrinterHandle(*this, id);
}

bool CupsSpooler::close_printer(std::uint64_t id) {
  std::lock_guard guard(mutex_);
  return open_.erase(id) == 1;
}

std::optional<std::string> CupsSpooler::queue_of(const PrinterHandle& printer) {
  if (!printer) return std::nullopt;
  std::lock_guard guard(mutex_);
  auto found = open_.find(printer.id());
  if (found == open_.end()) return std::nullopt;
  return found->second;
}

bool CupsSpooler::get_printer(const PrinterHandle& printer, std::uint32_t level, std::byte* buffer,
                              std::uint32_t buffer_size, std::uint32_t& needed) {
  needed = 0;
  std::optional<std::string> queue_name = queue_of(printer);
  if (!queue_name) return false;
  if (level == 8 || level == 9) return get_printer_devmode(*queue_name, level, buffer, buffer_size, needed);
  if (level != 2) return false;
  auto queues = cups_queues();
  if (!queues) return false;
  auto found = std::find_if(queues->begin(), queues->end(),
                            [&](const CupsQueue& queue) { return queue.name == *queue_name; });
  if (found == queues->end()) return false;
  PrinterRecord record = present_cups_queue(*found);
  return fill_records({&record, 1}, buffer, buffer_size, needed);
}

}  // namespace minro::platform
