#include "printing/classify_connection.hpp"

#include <array>
#include <string>

#include "platform/net/ip_literal.hpp"

namespace minro::printing {

namespace {

// Ports of a printer on a literal address, in the order they are tried.
constexpr std::array<std::uint16_t, 4> address_probe_ports{9100, 631, 80, 515};
constexpr std::uint16_t shared_probe_port = 445;

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

ConnectionKind classify_connection(std::string_view printer_name, std::string_view port_name) {
  if (printer_name.starts_with("\\\\")) {
    std::string_view host = printer_name;
    while (host.starts_with('\\')) host.remove_prefix(1);
    host = host.substr(0, host.find('\\'));
    ConnectionKind kind{PrinterConnection::shared, {}};
    if (!host.empty()) kind.probe_targets.push_back({std::string(host), shared_probe_port});
    return kind;
  }
  const std::string upper = ascii_upper(port_name);
  if (upper.starts_with("USB")) return {PrinterConnection::usb, {}};
  if (upper.starts_with("BTH")) return {PrinterConnection::bluetooth, {}};
  if (upper.find("BLUETOOTH") != std::string::npos) return {PrinterConnection::bluetooth, {}};
  if (upper.starts_with("WSD")) return {PrinterConnection::network, {}};

  std::string_view address = port_name;
  if (address.starts_with("IP_")) address.remove_prefix(3);
  if (platform::parse_ip_literal(address)) {
    ConnectionKind kind{PrinterConnection::network, {}};
    for (std::uint16_t port : address_probe_ports) kind.probe_targets.push_back({std::string(address), port});
    return kind;
  }

  for (std::string_view virtual_port : {"NUL", "NUL:", "FILE:", "SHRFAX:", "XPSPORT:", "PORTPROMPT:"}) {
    if (upper == virtual_port) return {PrinterConnection::virtual_port, {}};
  }
  if (upper.starts_with("NE") && upper.ends_with(":")) return {PrinterConnection::virtual_port, {}};
  return {PrinterConnection::other, {}};
}

}  // namespace minro::printing
