// The main-thread end of print_page: installs the temporary device mode when a paper was
// given, prints the web view's current page with settings built from the request, and when
// the print is over restores the device mode, then delivers the one result.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/print/print_interface.hpp"
#include "platform/spooler/spooler.hpp"
#include "printing/devmode_swap.hpp"
#include "printing/print_request.hpp"

namespace minro::printing {

// Offers the result to the channel without waiting (dropped when there is no room or no
// receiver), then gives up the sender.
void deliver_print_result(platform::oneshot::Sender<PrintResult> sender, PrintResult result);

// The job's one-shot deliverer of its result, shared with the completion; whoever takes it
// out leaves the slot empty, so at most one result is ever delivered.
class PrintResultSlot {
 public:
  using Deliverer = std::move_only_function<void(PrintResult)>;
  explicit PrintResultSlot(Deliverer deliverer) : deliverer_(std::move(deliverer)) {}
  std::optional<Deliverer> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(deliverer_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<Deliverer> deliverer_;
};

// The restore of the saved device mode (when the cell still holds it), then the delivery
// of `result` (when the slot still holds its deliverer).
void restore_and_deliver(platform::Spooler& spooler, SavedDefaultsCell& cell, PrintResultSlot& slot,
                         PrintResult result);

// The completion of a started print: maps the outcome (success, "printer-offline" when the
// printer was unavailable, else "print-failed"), then restores and delivers.
void on_print_completed(platform::Spooler& spooler, SavedDefaultsCell& cell, PrintResultSlot& slot,
                        platform::PrintErrorCode code, platform::PrintStatus status);

// The callback the print interface holds for one job: runs on_print_completed with the
// job's cells. When the print interface drops it without calling it, it still restores the
// device mode (the result channel then closes without a message), so a job never leaves
// the printer changed.
class PrintCompletionCallback {
 public:
  PrintCompletionCallback(platform::Spooler& spooler, std::shared_ptr<SavedDefaultsCell> cell,
                          std::shared_ptr<PrintResultSlot> slot)
      : spooler_(&spooler), cell_(std::move(cell)), slot_(std::move(slot)) {}
  PrintCompletionCallback(PrintCompletionCallback&& other) noexcept = default;
  PrintCompletionCallback& operator=(PrintCompletionCallback&&) = delete;
  ~PrintCompletionCallback();

  void operator()(platform::PrintErrorCode code, platform::PrintStatus status);

 private:
  platform::Spooler* spooler_;
  std::shared_ptr<SavedDefaultsCell> cell_;
  std::shared_ptr<PrintResultSlot> slot_;
};

// Main thread only. `spooler` outlives every job's completion.
void run_print_job(platform::Spooler& spooler, PrintRequest request, platform::WebviewPlatformObjects objects);

}  // namespace minro::printing
