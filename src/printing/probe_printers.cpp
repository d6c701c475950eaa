#include "printing/probe_printers.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/net/tcp_connect.hpp"

namespace minro::printing {

void probe_printer_reachable(platform::report::Sender<ProbeReport> sender, std::vector<ProbeEndpoint> targets,
                             std::size_t position) {
  bool reachable = false;
  for (const auto& target : targets) {
    auto addresses = platform::resolve_stream_addresses(target.host, target.port);
    if (!addresses) continue;
    for (const auto& address : *addresses) {
      if (platform::tcp_connect_within(address, probe_connect_timeout)) {
        reachable = true;
        break;
      }
    }
    if (reachable) break;
  }
  sender.send(ProbeReport{position, reachable});
}

platform::Result<std::vector<PrinterInfo>> probe_printers(std::vector<PrinterEntry> entries,
                                                          const SpawnDetached& spawn_detached) {
  auto [own_sender, receiver] = platform::report::channel<ProbeReport>();
  std::optional<platform::report::Sender<ProbeReport>> prober_sender(std::move(own_sender));
  std::vector<PrinterInfo> printers;
  printers.reserve(entries.size());
  std::vector<std::size_t> probed;

  for (std::size_t i = 0; i < entries.size(); ++i) {
    PrinterEntry& entry = entries[i];
    printers.push_back(std::move(entry.info));
    if (printers.back().status == PrinterStatus::offline || entry.probe_targets.empty()) continue;
    probed.push_back(i);
    auto started = spawn_detached([sender = *prober_sender, targets = std::move(entry.probe_targets), i]() mutable {
      probe_printer_reachable(std::move(sender), std::move(targets), i);
    });
    if (!started) return std::unexpected(started.error().within("failed to spawn thread"));
  }
  prober_sender.reset();

  const auto deadline = std::chrono::steady_clock::now() + probe_wait;
  std::vector<std::size_t> answered;
  while (std::chrono::steady_clock::now() < deadline) {
    auto received = receiver.receive_until(deadline);
    auto* report = std::get_if<ProbeReport>(&received);
    if (report == nullptr) break;  // timed out, or every probe thread has reported
    if (report->reachable) answered.push_back(report->position);
  }

  for (std::size_t position : probed) {
    if (std::find(answered.begin(), answered.end(), position) == answered.end()) {
      printers[position].status = PrinterStatus::offline;
    }
  }
  return printers;
}

}  // namespace minro::printing
