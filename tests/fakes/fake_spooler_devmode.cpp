// The fake spooler's device-mode calls.
#include "fakes/fake_spooler.hpp"

namespace minro::testing {

bool FakeSpooler::set_printer(const platform::PrinterHandle&, std::uint32_t, const platform::PrinterInfo9&,
                              std::uint32_t) {
  std::lock_guard guard(mutex_);
  record("SetPrinter");
  return false;
}

std::int32_t FakeSpooler::document_properties(const platform::PrinterHandle&, const char16_t*, std::byte*,
                                              const std::byte*, std::uint32_t) {
  std::lock_guard guard(mutex_);
  record("DocumentProperties");
  return -1;
}

std::int32_t FakeSpooler::device_capabilities(const char16_t*, const char16_t*, std::uint16_t, std::byte*,
                                              const std::byte*) {
  std::lock_guard guard(mutex_);
  record("DeviceCapabilities");
  return -1;
}

bool FakeSpooler::get_printer_devmode_level(FakePrinter&, std::uint32_t, std::byte*, std::uint32_t,
                                            std::uint32_t& needed) {
  needed = 0;
  return false;
}

}  // namespace minro::testing
