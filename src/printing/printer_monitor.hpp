// The printer monitor: lists the printers over and over and emits the "printers" event with
// the whole list whenever it differs from the last one emitted, and always after the first
// listing.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/app.hpp"
#include "printing/printing_platform.hpp"

namespace minro::printing {

inline constexpr std::chrono::milliseconds monitor_interval{3000};

struct MonitorHooks {
  // Emits the event with the payload; the outcome is looked at by nobody.
  std::function<platform::Result<>(std::string payload_json)> emit;
  // Waits between passes; false ends the loop (the program's own never does).
  std::function<bool()> sleep;
};

// Returns only when a listing ends abnormally or `sleep` says stop.
void run_printer_monitor(const PrintingPlatform& platform, const MonitorHooks& hooks);

// The monitor thread's body: emits through `app`, sleeps 3 seconds between passes.
void printer_monitor(platform::AppHandle app, const PrintingPlatform& platform);

}  // namespace minro::printing
