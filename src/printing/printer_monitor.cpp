#include "printing/printer_monitor.hpp"

#include <optional>
#include <thread>
#include <vector>

#include "printing/list_printers.hpp"
#include "printing/printer_list_json.hpp"

namespace minro::printing {

void run_printer_monitor(const PrintingPlatform& platform, const MonitorHooks& hooks) {
  std::optional<std::vector<PrinterInfo>> previous;
  do {
    auto listed = list_printers_blocking(platform);
    if (!listed) return;  // a probe thread could not be started: the monitor ends
    if (!previous || *previous != *listed) {
      std::string payload;
      payload.reserve(printer_list_json_reserve);
      serialize_printer_list(*listed, payload);
      (void)hooks.emit(std::move(payload));  // a failed emit is not retried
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
