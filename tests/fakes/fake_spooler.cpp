/*
 * Stands in for the printer spooler's enumeration, handle and level-2 query calls over a scripted
 * list of printers, with the device-mode calls kept in a second file. Every entry point takes
 * `mutex_`, logs its call in `calls` and, for fill calls, logs the caller's buffer in `buffers`
 * before writing to it. Handles are plain ids mapped to a printer name, so later queries look the
 * printer up by name each time. Size queries that find the buffer missing or short are also the
 * point where scripted list growth takes effect.
 */
#include "fakes/fake_spooler.hpp"

#include <algorithm>
#include <cstring>

#include "platform/spooler/default_printer_answer.hpp"

namespace minro::testing {

namespace {

bool aligned8(const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p) % 8 == 0; }

}  // namespace

platform::PrinterRecord FakeSpooler::record_of(const FakePrinter& printer) {
  return {printer.name, printer.port, printer.attributes, printer.status};
}

std::size_t FakeSpooler::open_handles() {
  std::lock_guard guard(mutex_);
  return handles_.size();
}

// The zero check reads all `size` bytes, so the caller must own that many; the result shows
// whether the program cleared the buffer before the fill call.
void FakeSpooler::check_buffer(std::string call, const std::byte* buffer, std::uint32_t size) {
  BufferCheck check{std::move(call), size, aligned8(buffer), true};
  check.zeroed = std::all_of(buffer, buffer + size, [](std::byte b) { return b == std::byte{0}; });
  buffers.push_back(std::move(check));
}

bool FakeSpooler::get_default_printer(char16_t* buffer, std::uint32_t& size) {
  std::lock_guard guard(mutex_);
  record(buffer == nullptr ? "GetDefaultPrinter(size)" : "GetDefaultPrinter(fill)");
  // Only a fill call with room for more than the name's units fails here; a short buffer still
  // gets the usual too-small answer from `answer_default_printer`.
  if (default_fill_fails && default_printer && buffer != nullptr && size > default_printer->size()) return false;
  return platform::answer_default_printer(default_printer, buffer, size);
}

bool FakeSpooler::enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                                std::uint32_t& needed, std::uint32_t& returned) {
  std::lock_guard guard(mutex_);
  record(buffer == nullptr ? "EnumPrinters(size)" : "EnumPrinters(fill)");
  returned = 0;
  // Only the level-2 query over local and connected printers is served; any other flag or level
  // fails with nothing needed.
  if (level != 2 || flags != (platform::printer_enum_local | platform::printer_enum_connections)) {
    needed = 0;
    return false;
  }
  std::vector<platform::PrinterRecord> records;
  for (const auto& printer : printers) records.push_back(record_of(printer));
  needed = static_cast<std::uint32_t>(platform::printer_info2_size(records));
  if (needed == 0) return true;
  // `needed` was computed before the growth below. Example: one printer needs N bytes; the size
  // query answers N and appends a second printer, so the fill with N bytes now fails again with a
  // larger `needed`.
  if (buffer == nullptr || buffer_size < needed) {
    printers.insert(printers.end(), added_after_size_query.begin(), added_after_size_query.end());
    added_after_size_query.clear();
    return false;
  }
  // The buffer is logged before the scripted failure and the alignment check, so refused fills
  // still show up in `buffers`.
  check_buffer("EnumPrinters", buffer, buffer_size);
  if (enum_fill_fails) return false;
  if (!aligned8(buffer)) return false;
  platform::lay_out_printer_info2(records, buffer);
  returned = static_cast<std::uint32_t>(records.size());
  return true;
}

platform::PrinterHandle FakeSpooler::open_printer(const char16_t* name, const platform::PrinterDefaults& defaults) {
  std::lock_guard guard(mutex_);
  record("OpenPrinter");
  // A null name, an access other than `printer_access_use` or an unknown name gives an empty
  // handle; a printer whose name is absent never matches.
  if (open_fails || name == nullptr || defaults.desired_access != platform::printer_access_use) return {};
  std::u16string wanted(name);
  bool known = std::any_of(printers.begin(), printers.end(), [&](const FakePrinter& p) { return p.name == wanted; });
  if (!known) return {};
  // Ids start at 1 and only grow, so a closed id is not handed out again.
  std::uint64_t id = next_handle_++;
  handles_.emplace(id, wanted);
  return platform::PrinterHandle(*this, id);
}

bool FakeSpooler::close_printer(std::uint64_t id) {
  std::lock_guard guard(mutex_);
  record("ClosePrinter");
  // The id is forgotten even when `close_fails` makes the call answer false, so `open_handles`
  // still drops.
  handles_.erase(id);
  return !close_fails;
}

FakePrinter* FakeSpooler::printer_of(const platform::PrinterHandle& handle) {
  auto open = handles_.find(handle.id());
  if (!handle || open == handles_.end()) return nullptr;
  auto found =
      std::find_if(printers.begin(), printers.end(), [&](const FakePrinter& p) { return p.name == open->second; });
  return found == printers.end() ? nullptr : &*found;
}

bool FakeSpooler::get_printer(const platform::PrinterHandle& handle, std::uint32_t level, std::byte* buffer,
                              std::uint32_t buffer_size, std::uint32_t& needed) {
  std::lock_guard guard(mutex_);
  record("GetPrinter(" + std::to_string(level) + (buffer == nullptr ? ",size)" : ",fill)"));
  FakePrinter* printer = printer_of(handle);
  if (printer == nullptr) {
    needed = 0;
    return false;
  }
  // Levels 8 and 9 and any unsupported level go to the device-mode code, which has its own failure
  // switches.
  if (level != 2) return get_printer_devmode_level(*printer, level, buffer, buffer_size, needed);
  if (printer->devmode.level2_fails) {
    needed = 0;
    return false;
  }
  platform::PrinterRecord record2 = record_of(*printer);
  needed = static_cast<std::uint32_t>(platform::printer_info2_size({&record2, 1}));
  if (buffer == nullptr || buffer_size < needed) return false;
  check_buffer("GetPrinter(2)", buffer, buffer_size);
  if (!aligned8(buffer)) return false;
  platform::lay_out_printer_info2({&record2, 1}, buffer);
  return true;
}

}  // namespace minro::testing
