// A scriptable spooler for tests: a list of printers with raw UTF-16 names and ports (valid
// or not), a default printer, and failures on demand. It checks what the program hands it
// (two-call sizing, aligned and zero-filled buffers, closed handles) and records every call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_spooler_devmode.hpp"
#include "platform/spooler/printer_info2_layout.hpp"
#include "platform/spooler/spooler.hpp"

namespace minro::testing {

struct FakePrinter {
  std::optional<std::u16string> name;  // nullopt: the record's name is absent
  std::optional<std::u16string> port;  // nullopt: the record's port is absent
  std::uint32_t attributes = 0;
  std::uint32_t status = 0;
  FakeDevModeSide devmode;
};

// How a fill call found the caller's buffer.
struct BufferCheck {
  std::string call;
  std::uint32_t size = 0;
  bool aligned = false;  // 8-byte aligned
  bool zeroed = false;   // every byte 0 on entry
};

class FakeSpooler final : public platform::Spooler {
 public:
  // The script. Change it only while no other thread calls the spooler, or under lock().
  std::vector<FakePrinter> printers;
  std::optional<std::u16string> default_printer;  // nullopt: the user has none
  bool default_fill_fails = false;                // the second GetDefaultPrinter call fails
  bool enum_fill_fails = false;                   // the second EnumPrinters call fails
  // Appended to `printers` right after the next EnumPrinters size query, so that the list
  // grows between the two calls.
  std::vector<FakePrinter> added_after_size_query;
  bool open_fails = false;
  bool close_fails = false;

  // What the program did.
  std::vector<std::string> calls;
  std::vector<BufferCheck> buffers;

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  std::size_t open_handles();
  // The printers of the script as level-2 records.
  static platform::PrinterRecord record_of(const FakePrinter& printer);

  bool get_default_printer(char16_t* buffer, std::uint32_t& size) override;
  bool enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                     std::uint32_t& needed, std::uint32_t& returned) override;
  platform::PrinterHandle open_printer(const char16_t* name, const platform::PrinterDefaults& defaults) override;
  bool get_printer(const platform::PrinterHandle& printer, std::uint32_t level, std::byte* buffer,
                   std::uint32_t buffer_size, std::uint32_t& needed) override;
  bool set_printer(const platform::PrinterHandle& printer, std::uint32_t level, const platform::PrinterInfo9& info,
                   std::uint32_t command) override;
  std::int32_t document_properties(const platform::PrinterHandle& printer, const char16_t* device_name, std::byte* out,
                                   const std::byte* in, std::uint32_t mode) override;
  std::int32_t device_capabilities(const char16_t* device, const char16_t* port, std::uint16_t capability,
                                   std::byte* output, std::uint32_t output_entries, const std::byte* dev_mode) override;

 protected:
  bool close_printer(std::uint64_t id) override;

 private:
  // Callers hold mutex_.
  void record(std::string call) { calls.push_back(std::move(call)); }
  void check_buffer(std::string call, const std::byte* buffer, std::uint32_t size);
  FakePrinter* printer_of(const platform::PrinterHandle& handle);
  bool get_printer_devmode_level(FakePrinter& printer, std::uint32_t level, std::byte* buffer,
                                 std::uint32_t buffer_size, std::uint32_t& needed);

  std::mutex mutex_;
  std::uint64_t next_handle_ = 1;
  std::map<std::uint64_t, std::u16string> handles_;  // open handle -> printer name
};

}  // namespace minro::testing
