/*
 * Probes printers concurrently. probe_printers keeps every entry's PrinterInfo in order and starts
 * one detached thread per printer that has targets and is not already offline. It then collects
 * reports from a report channel until a deadline. Each thread runs probe_printer_reachable, which
 * reports whether any of its targets accepted a connection. Probed printers with no reachable
 * report by the deadline are marked offline.
 */
#include "printing/probe_printers.hpp"

#include <algorithm>
#include <optional>
#include <variant>

namespace minro::printing {

void probe_printer_reachable(platform::report::Sender<ProbeReport> sender, std::vector<ProbeEndpoint> targets,
                             std::size_t position, const TcpReachable& reachable) {
  // any_of stops at the first target that answers. With three silent targets, a thread can take up
  // to 3 × 1500 = 4500 ms.
  const bool answered = std::ranges::any_of(
      targets, [&](const ProbeEndpoint& target) { return reachable(target.host, target.port, probe_connect_timeout); });
  sender.send(ProbeReport{position, answered});
}

platform::Result<std::vector<PrinterInfo>> probe_printers(std::vector<PrinterEntry> entries,
                                                          const SpawnDetached& spawn_detached,
                                                          const TcpReachable& reachable) {
  auto [own_sender, receiver] = platform::report::channel<ProbeReport>();
  // The prober's own sender sits in an optional so it can be dropped after the spawns, while each
  // thread keeps its own copy.
  std::optional<platform::report::Sender<ProbeReport>> prober_sender(std::move(own_sender));
  std::vector<PrinterInfo> printers;
  printers.reserve(entries.size());
  std::vector<std::size_t> probed;

  for (std::size_t i = 0; i < entries.size(); ++i) {
    PrinterEntry& entry = entries[i];
    printers.push_back(std::move(entry.info));
    if (printers.back().status == PrinterStatus::offline || entry.probe_targets.empty()) continue;
    probed.push_back(i);
    auto started =
        spawn_detached([sender = *prober_sender, targets = std::move(entry.probe_targets), i, reachable]() mutable {
          probe_printer_reachable(std::move(sender), std::move(targets), i, reachable);
        });
    // A failed start returns the error at once, and the printers after it are neither listed nor
    // probed.
    if (!started) return std::unexpected(started.error().within("failed to spawn thread"));
  }
  // Once only the threads hold senders, the receive can end before the deadline when every thread
  // has reported.
  prober_sender.reset();

  // The deadline counts from after the last start: with threads started at time 0, a report at
  // 1600 ms comes too late.
  const auto deadline = std::chrono::steady_clock::now() + probe_wait;
  std::vector<std::size_t> answered;
  while (std::chrono::steady_clock::now() < deadline) {
    auto received = receiver.receive_until(deadline);
    auto* report = std::get_if<ProbeReport>(&received);
    if (report == nullptr) break;  // timed out, or every probe thread has reported
    if (report->reachable) answered.push_back(report->position);
  }

  // Only probed positions can turn offline; unprobed ones keep the status the entry came with.
  for (std::size_t position : probed) {
    if (std::find(answered.begin(), answered.end(), position) == answered.end()) {
      printers[position].status = PrinterStatus::offline;
    }
  }
  return printers;
}

}  // namespace minro::printing
