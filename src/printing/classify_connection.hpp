// How a printer is attached, from its name and port name, and where to probe it.
#pragma once

#include <string_view>
#include <vector>

#include "printing/printer_entry.hpp"

namespace minro::printing {

struct ConnectionKind {
  PrinterConnection connection;
  std::vector<ProbeEndpoint> probe_targets;
};

ConnectionKind classify_connection(std::string_view printer_name, std::string_view port_name);

}  // namespace minro::printing
