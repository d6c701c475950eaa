// One spooler printer with the places a reachability probe may connect to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printing/printer_info.hpp"

namespace minro::printing {

struct ProbeEndpoint {
  std::string host;  // a literal address as the port writes it, or a server name
  std::uint16_t port = 0;
  friend bool operator==(const ProbeEndpoint&, const ProbeEndpoint&) = default;
};

struct PrinterEntry {
  std::vector<ProbeEndpoint> probe_targets;  // tried in order; empty: not probed
  std::string id;
  std::string name;
  bool is_default = false;
  PrinterStatus status = PrinterStatus::ready;
  PrinterConnection connection = PrinterConnection::other;
};

}  // namespace minro::printing
