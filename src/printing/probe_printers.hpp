// Reachability of printers on a literal address, shared by another computer or behind a
// local USB bridge: one detached thread per such printer tries its targets; whoever has not answered by the end
// of a short wait is offline.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/core/report_channel.hpp"
#include "platform/core/result.hpp"
#include "printing/printer_entry.hpp"
#include "printing/printer_info.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

// How long the prober waits after the last thread started, and each connection attempt.
inline constexpr std::chrono::milliseconds probe_wait{1500};
inline constexpr std::chrono::milliseconds probe_connect_timeout{1500};

struct ProbeReport {
  std::size_t position;
  bool reachable;
};

// One record per entry, in order; probed printers that gave no answer in time are offline.
// The one error: a probe thread could not be started ("failed to spawn thread: ...").
platform::Result<std::vector<PrinterInfo>> probe_printers(std::vector<PrinterEntry> entries,
                                                          const SpawnDetached& spawn_detached,
                                                          const TcpReachable& reachable);

// The body of one probe thread: sends exactly one report.
void probe_printer_reachable(platform::report::Sender<ProbeReport> sender, std::vector<ProbeEndpoint> targets,
                             std::size_t position, const TcpReachable& reachable);

}  // namespace minro::printing
