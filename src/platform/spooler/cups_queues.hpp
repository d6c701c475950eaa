// Questions to the CUPS server the client is configured for (CUPS_SERVER, client.conf):
// its queues, and the user's default destination. No network browsing.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/spooler/cups_printer_mapping.hpp"

namespace minro::platform {

// One CUPS-Get-Printers request, in the server's order. No queues is an empty list; an
// unreachable server or a refused request is an error.
Result<std::vector<CupsQueue>> cups_queues();

// The queue that the spooler presents under `name` (see presented_printer_name); nullopt
// when there is none or the server does not answer. One print job looks its printer up
// several times within moments (the command's lookup, the device-mode swap, the print, the
// restore): a listing made less than two seconds ago answers them, else the queues are
// listed now.
std::optional<CupsQueue> cups_queue_presented_as(std::string_view name);

// The user's default destination (lpoptions first, then the server's default); nullopt
// when there is none.
std::optional<CupsQueue> cups_default_queue();

}  // namespace minro::platform
