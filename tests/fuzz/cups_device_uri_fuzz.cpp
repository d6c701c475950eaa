// Feeds arbitrary device URIs through the presentation of a CUPS queue and the
// classification of the printer it gives. Queues are also made by cups-browsed from what the
// network announces, so a device URI is outside input. Nothing may crash; a USB printer is
// probed on this machine only, a share on the one server its name shows, and nothing
// else but a printer on an address is probed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/ip_literal.hpp"
#include "platform/spooler/cups_printer_mapping.hpp"
#include "platform/text/utf16.hpp"
#include "printing/classify_connection.hpp"

namespace {

bool on_this_machine(const std::string& host) {
  if (host == "localhost") return true;
  auto address = minro::platform::parse_ip_literal(host);
  return address && minro::platform::is_loopback(*address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string uri(reinterpret_cast<const char*>(data), size);
  if (uri.find('\0') != std::string::npos) return 0;   // an IPP text holds no NUL
  if (!minro::platform::utf8_to_utf16(uri)) return 0;  // nor invalid UTF-8
  using namespace minro;
  const platform::CupsQueue queue{"Q", uri, 3, {}, true, {}};
  const platform::PrinterRecord record = platform::present_cups_queue(queue);
  if (!record.printer_name) std::abort();
  const std::string name = *platform::utf16_to_utf8(*record.printer_name);
  // "Q", or "\\SERVER\Q" with one server that holds no backslash of its own.
  std::string server;
  if (name != "Q") {
    if (!name.starts_with("\\\\") || !name.ends_with("\\Q")) std::abort();
    server = name.substr(2, name.size() - 4);
    if (server.empty() || server.find('\\') != std::string::npos) std::abort();
  }

  // A port that is not valid text counts as the empty port, as the enumeration reads it.
  const std::string port = record.port_name ? *platform::utf16_to_utf8(*record.port_name) : std::string();
  const auto kind = printing::classify_connection(name, port);
  using printing::PrinterConnection;
  if ((kind.connection == PrinterConnection::shared) != !server.empty()) std::abort();
  for (const auto& target : kind.probe_targets) {
    switch (kind.connection) {
      case PrinterConnection::shared:  // its own server, nothing else
        if (target.host != server || kind.probe_targets.size() != 1) std::abort();
        break;
      case PrinterConnection::usb:
        if (!on_this_machine(target.host)) std::abort();
        break;
      case PrinterConnection::network:
        if (!platform::parse_ip_literal(target.host)) std::abort();
        break;
      default: std::abort();  // nothing else is probed
    }
  }
  return 0;
}
