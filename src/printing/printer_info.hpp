// One printer as the page sees it, with its state and how it is attached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace minro::printing {

enum class PrinterStatus : std::uint8_t { ready = 0, busy = 1, attention = 2, offline = 3 };

enum class PrinterConnection : std::uint8_t {
  usb = 0,
  network = 1,
  shared = 2,
  bluetooth = 3,
  virtual_port = 4,
  other = 5
};

// The texts the page receives.
std::string_view status_text(PrinterStatus status);
std::string_view connection_text(PrinterConnection connection);

struct PrinterInfo {
  std::string id;  // always the same text as `name`
  std::string name;
  bool is_default = false;
  PrinterStatus status = PrinterStatus::ready;
  PrinterConnection connection = PrinterConnection::other;

  friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

}  // namespace minro::printing
