/*
 * Maps printer status and connection values to the lowercase words the page receives; virtual_port
 * is sent as "virtual".
 */
#include "printing/printer_info.hpp"

namespace minro::printing {

std::string_view status_text(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::ready: return "ready";
    case PrinterStatus::busy: return "busy";
    case PrinterStatus::attention: return "attention";
    case PrinterStatus::offline: return "offline";
  }
  // Reached only by a value outside the enumerators, such as a cast from 7, which is sent as
  // ready.
  return "ready";
}

std::string_view connection_text(PrinterConnection connection) {
  switch (connection) {
    case PrinterConnection::usb: return "usb";
    case PrinterConnection::network: return "network";
    case PrinterConnection::shared: return "shared";
    case PrinterConnection::bluetooth: return "bluetooth";
    case PrinterConnection::virtual_port: return "virtual";
    case PrinterConnection::other: return "other";
  }
  // Likewise, an out-of-range connection value is sent as other.
  return "other";
}

}  // namespace minro::printing
