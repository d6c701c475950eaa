/*
 * Loops over printer listings. Each pass emits the serialized list when it differs from the last
 * one handed to emit, then calls sleep. The loop ends when sleep returns false or a listing fails.
 * printer_monitor wires the hooks to the app's "printers" event and a fixed sleep.
 */
#include "printing/printer_monitor.hpp"

#include <optional>
#include <thread>
#include <vector>

#include "platform/core/log.hpp"
#include "printing/list_printers.hpp"
#include "printing/printer_list_json.hpp"

namespace minro::printing {

void run_printer_monitor(const PrintingPlatform& platform, const MonitorHooks& hooks) {
  // Empty before the first pass, which makes the first listing always emitted. Afterwards it holds
  // the list last handed to emit, even if that emit failed, so an unchanged list is not sent
  // again.
  std::optional<std::vector<PrinterInfo>> previous;
  do {
    auto listed = list_printers_blocking(platform);
    if (!listed) {  // a probe thread could not be started: the monitor ends
      platform::log::warning("the printer monitor stopped, the page gets no further printers events: {}",
                             listed.error().describe());
      return;
    }
    if (!previous || *previous != *listed) {
      std::string payload;
      payload.reserve(printer_list_json_reserve);
      serialize_printer_list(*listed, payload);
      // A failed emit is not retried: the next change sends the whole list again.
      if (auto sent = hooks.emit(std::move(payload)); !sent) {
        platform::log::warning("the printers event could not be sent: {}", sent.error().describe());
      }
      previous = std::move(*listed);
    }
  } while (hooks.sleep());
}

void printer_monitor(platform::AppHandle app, const PrintingPlatform& platform) {
  run_printer_monitor(platform, MonitorHooks{
                                    [&app](std::string payload) { return app.emit("printers", std::move(payload)); },
                                    [] {
                                      std::this_thread::sleep_for(monitor_interval);
                                      return true;
                                    },
                                });
}

}  // namespace minro::printing
