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
  PrinterInfo info;                          // as the page will see it, before probing
};

}  // namespace minro::printing
