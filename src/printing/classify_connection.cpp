#include "printing/classify_connection.hpp"

#include <array>
#include <optional>
#include <string>

#include "platform/core/ascii_case.hpp"
#include "platform/core/ip_literal.hpp"
#include "platform/core/url.hpp"

namespace minro::printing {

namespace {

// Ports of a printer on a literal address, in the order they are tried.
constexpr std::array<std::uint16_t, 4> address_probe_ports{9100, 631, 80, 515};
constexpr std::uint16_t shared_probe_port = 445;  // a Windows file-and-print server

// The server endpoint a port name gives as a URL ("ipp://server:631/printers/Q"): its host,
// and its port or the scheme's usual one.
std::optional<ProbeEndpoint> url_endpoint(std::string_view port_name) {
  auto url = platform::Url::parse(port_name);
  if (!url || !url->has_host()) return std::nullopt;
  auto port = url->port_or_default();
  if (!port) return std::nullopt;
  return ProbeEndpoint{url->host(), *port};
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  auto address = platform::parse_ip_literal(host);
  return address && platform::is_loopback(*address);
}

}  // namespace

ConnectionKind classify_connection(std::string_view printer_name, std::string_view port_name) {
  if (printer_name.starts_with("\\\\")) {
    std::string_view host = printer_name;
    while (host.starts_with('\\')) host.remove_prefix(1);
    host = host.substr(0, host.find('\\'));
    ConnectionKind kind{PrinterConnection::shared, {}};
    // A printer server that is not a Windows one (another CUPS server, say) has its port
    // named by the port's URL: that is where it answers.
    auto server = url_endpoint(port_name);
    if (!host.empty()) kind.probe_targets.push_back({std::string(host), server ? server->port : shared_probe_port});
    return kind;
  }
  const std::string upper = platform::ascii_upper(port_name);
  if (upper.starts_with("USB")) {
    // A USB printer behind a local IPP bridge: the bridge serves its loopback port only
    // while the printer is plugged in. Plain USB ports have no endpoint, and a USB printer
    // is never looked for beyond this machine.
    ConnectionKind kind{PrinterConnection::usb, {}};
    if (auto bridge = url_endpoint(port_name); bridge && is_loopback_host(bridge->host)) {
      kind.probe_targets.push_back(*bridge);
    }
    return kind;
  }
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
